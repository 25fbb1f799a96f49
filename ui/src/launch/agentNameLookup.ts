// The subagent names for the dialog's folder, looked up 250 ms after the folder text settles.
import { invoke } from '../shell/shell';
import { cleanFolder } from './terminalDialogFields';

export const AGENT_NAME_LOOKUP_MS = 250;

/** Debounced `list_agent_names`; an answer for a folder text that changed since, or after close, is dropped. */
export class AgentNameLookup {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private generation = 0;

  constructor(
    private readonly onNames: (names: string[]) => void,
    private readonly delayMs: number = AGENT_NAME_LOOKUP_MS,
  ) {}

  /** Called when the dialog opens and whenever the folder text changes. */
  schedule(folderText: string): void {
    this.close();
    const generation = this.generation;
    this.timer = setTimeout(() => {
      this.timer = null;
      const folder = cleanFolder(folderText);
      const answer = (names: string[]) => {
        if (generation === this.generation) this.onNames(names);
      };
      invoke<string[]>('list_agent_names', { cwd: folder === '' ? null : folder })
        .then((names) => answer(Array.isArray(names) ? names : []))
        .catch(() => answer([]));
    }, this.delayMs);
  }

  /** Cancels a pending lookup and discards one in flight. */
  close(): void {
    this.generation += 1;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }
}
