// Writes the files of note, diagram and HTML nodes: at once on creation, 400 ms after an edit.
import { invoke, whenShellCloses } from '../shell/shell';
import { isWorkspaceRemoved } from '../workspaces/removedWorkspaces';

export type FileKind = 'note' | 'diagram' | 'html';

export const NODE_FILE_DELAY_MS = 400;

/** The file text of a node's content: diagrams as 2-space JSON, the rest as they are. */
export function fileText(kind: FileKind, content: unknown): string {
  return kind === 'diagram' ? JSON.stringify(content, null, 2) : String(content ?? '');
}

// Writes sent and not answered yet, and the writers holding writes not sent yet: closing the window waits for both.
const unanswered = new Set<Promise<void>>();
const holding = new Set<NodeFileWriter>();

function send(kind: FileKind, workspaceId: string, nodeId: string, content: string): void {
  if (isWorkspaceRemoved(workspaceId)) return;
  const write = invoke(`write_${kind}`, { workspaceId, nodeId, content }).then(
    () => undefined,
    (error) => console.error(`Erro write_${kind}[${nodeId}]:`, error),
  );
  unanswered.add(write);
  void write.finally(() => unanswered.delete(write));
}

/** Sends every write still pending, of every writer, at once; settles once every write sent has its answer. */
export function flushNodeFiles(): Promise<unknown> {
  for (const writer of [...holding]) writer.flushAll();
  return Promise.all([...unanswered]);
}

whenShellCloses(flushNodeFiles);

/** One pending write per node; flushing sends every pending write at once. */
export class NodeFileWriter {
  private pending = new Map<string, { timer: ReturnType<typeof setTimeout>; kind: FileKind; workspaceId: string; content: string }>();

  writeNow(kind: FileKind, workspaceId: string | null, nodeId: string, content: unknown): void {
    if (workspaceId === null) return;
    send(kind, workspaceId, nodeId, fileText(kind, content));
  }

  schedule(kind: FileKind, workspaceId: string | null, nodeId: string, content: unknown): void {
    if (workspaceId === null) return;
    const key = `${kind}:${nodeId}`;
    const earlier = this.pending.get(key);
    if (earlier) clearTimeout(earlier.timer);
    const text = fileText(kind, content);
    const timer = setTimeout(() => {
      this.pending.delete(key);
      if (this.pending.size === 0) holding.delete(this);
      send(kind, workspaceId, nodeId, text);
    }, NODE_FILE_DELAY_MS);
    this.pending.set(key, { timer, kind, workspaceId, content: text });
    holding.add(this);
  }

  hasPending(kind: FileKind, nodeId: string): boolean {
    return this.pending.has(`${kind}:${nodeId}`);
  }

  /** Drops the node's unsent write, so it cannot overwrite a newer file. */
  cancel(kind: FileKind, nodeId: string): void {
    const key = `${kind}:${nodeId}`;
    const entry = this.pending.get(key);
    if (!entry) return;
    clearTimeout(entry.timer);
    this.pending.delete(key);
    if (this.pending.size === 0) holding.delete(this);
  }

  flushAll(): void {
    for (const [key, entry] of this.pending) {
      clearTimeout(entry.timer);
      send(entry.kind, entry.workspaceId, key.slice(entry.kind.length + 1), entry.content);
    }
    this.pending.clear();
    holding.delete(this);
  }
}
