// Debounced writes of one workspace file, guarded so that a file the page could not read is never lost.
import { invoke } from '../shell/shell';
import { isWorkspaceRemoved } from '../workspaces/removedWorkspaces';
import { NOTHING_KEPT, serializeDocument, type DocumentState, type KeptRecords } from './workspaceDocument';

export const SAVE_DELAY_MS = 500;

/**
 * Keeps one pending text and writes it 500 ms after the last change, or at once on flush.
 * `ready` settles before the first write: it resolves to false when writing must be refused
 * (the file on disk could be neither used nor preserved). `onSaving` hears after each write
 * whether the workspace is being saved: false once a write is refused or fails, true again
 * once one succeeds.
 */
export class DocumentSaver {
  private pending: string | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private refused = false;
  private kept: KeptRecords = NOTHING_KEPT;

  constructor(
    private readonly workspaceId: string,
    private ready: Promise<boolean> = Promise.resolve(true),
    private readonly onSaving: (saving: boolean) => void = () => {},
  ) {}

  private get tag(): string {
    return `[useWorkspace:${this.workspaceId}]`;
  }

  /** Sets the gate that must pass before the first write; a closed gate is reported at once. */
  guard(ready: Promise<boolean>): void {
    this.ready = ready;
    void ready.then((allowed) => {
      if (!allowed) this.onSaving(false);
    });
  }

  /** Items of the file the canvas does not show; every write carries them. */
  keep(kept: KeptRecords): void {
    this.kept = kept;
  }

  save(state: DocumentState): void {
    this.pending = serializeDocument(state, this.kept);
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      this.writePending('falha ao salvar:');
    }, SAVE_DELAY_MS);
  }

  /** Cancels the timer and writes a pending text now. */
  flush(): void {
    if (this.timer !== null) {
      clearTimeout(this.timer);
      this.timer = null;
    }
    this.writePending('falha ao salvar (flush):');
  }

  private writePending(failureText: string): void {
    const content = this.pending;
    this.pending = null;
    if (content === null) return;
    void this.ready.then((allowed) => {
      if (isWorkspaceRemoved(this.workspaceId)) return;
      if (!allowed) {
        if (!this.refused) console.error(`${this.tag} arquivo ilegível no disco; alterações não serão gravadas sobre ele`);
        this.refused = true;
        this.onSaving(false);
        return;
      }
      invoke('write_workspace', { id: this.workspaceId, content }).then(
        () => this.onSaving(true),
        (error) => {
          console.error(`${this.tag} ${failureText}`, error);
          this.onSaving(false);
        },
      );
    });
  }
}
