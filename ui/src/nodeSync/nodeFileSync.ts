// Keeping note, diagram and HTML nodes in step with their files: mount reads and outside changes.
import type { FileKind } from '../canvas/nodeFiles';
import { fileText } from '../canvas/nodeFiles';
import type { DiagramDocument, NodeData } from '../nodes/nodeData';
import type { CanvasNode } from '../workspace/workspaceDocument';

export const FILE_KINDS: FileKind[] = ['note', 'diagram', 'html'];

/** The events the folder watchers send for files changed behind the application's back. */
export const CHANGE_EVENTS: Record<FileKind, string> = {
  note: 'note-changed',
  diagram: 'diagram-changed',
  html: 'html-changed',
};

// Words used in the console lines of the mount sync.
const LOG_WORDS: Record<FileKind, string> = { note: 'nota', diagram: 'diagrama', html: 'html' };

export type DiagramNormalizer = (raw: unknown) => DiagramDocument;

export interface FileChangedEvent {
  workspace_id: string | null;
  node_id: string;
  content: string;
}

export type FileContent = { ok: true; content: unknown } | { ok: false; error: unknown };

/** What a node takes from its file text: the text itself, or for a diagram the parsed, normalised object. */
export function contentFromFileText(kind: FileKind, text: string, normalize: DiagramNormalizer): FileContent {
  if (kind !== 'diagram') return { ok: true, content: text };
  try {
    return { ok: true, content: normalize(JSON.parse(text)) };
  } catch (error) {
    return { ok: false, error };
  }
}

/** The console line for a diagram file whose text is not JSON. */
export function invalidDiagramLine(nodeId: string): string {
  return `Diagrama ${nodeId} com JSON invalido:`;
}

/** Sets the content of the node of that kind and id; the same list when there is none. */
export function replaceNodeContent(nodes: CanvasNode[], kind: FileKind, nodeId: string, content: unknown): CanvasNode[] {
  const index = nodes.findIndex((node) => node.id === nodeId && node.type === kind);
  if (index < 0) return nodes;
  const next = nodes.slice();
  next[index] = { ...nodes[index], data: { ...nodes[index].data, content } as NodeData };
  return next;
}

/**
 * Whether a content read from the file replaces the node's: always, unless the node has an edit not
 * yet written and its editor still has the focus; then the edit is kept and its write goes out over
 * the file. Without the focus the file wins and the unsent write must be cancelled.
 */
export function fileContentWins(hasPendingWrite: boolean, editorFocused: boolean): boolean {
  return !(hasPendingWrite && editorFocused);
}

/** Reads a change event's payload; null when it is not one. */
export function readFileChangedEvent(payload: unknown): FileChangedEvent | null {
  if (payload === null || typeof payload !== 'object') return null;
  const { workspace_id, node_id, content } = payload as Record<string, unknown>;
  if (typeof node_id !== 'string' || typeof content !== 'string') return null;
  if (workspace_id !== null && workspace_id !== undefined && typeof workspace_id !== 'string') return null;
  return { workspace_id: typeof workspace_id === 'string' ? workspace_id : null, node_id, content };
}

/** An event without a workspace applies everywhere; one naming another workspace is not ours. */
export function changeAppliesTo(event: FileChangedEvent, workspaceId: string | null): boolean {
  return event.workspace_id === null || event.workspace_id === workspaceId;
}

export interface MountSyncDeps {
  invoke(name: string, args: Record<string, unknown>): Promise<unknown>;
  isGone(): boolean;
  replace(kind: FileKind, nodeId: string, content: unknown): void;
  normalize: DiagramNormalizer;
  logError(text: string, error: unknown): void;
}

/** Walks the stored nodes of one kind, one read at a time: writes missing files, takes newer file texts. */
export async function syncKindOnMount(kind: FileKind, workspaceId: string, stored: NodeData[], deps: MountSyncDeps): Promise<void> {
  const word = LOG_WORDS[kind];
  for (const data of stored) {
    if (data.kind !== kind) continue;
    if (deps.isGone()) return;
    const nodeId = data.id;
    let text: unknown;
    try {
      text = await deps.invoke(`read_${kind}`, { workspaceId, nodeId });
    } catch (error) {
      deps.logError(`Erro hidratando ${word} ${nodeId}:`, error);
      continue;
    }
    if (deps.isGone()) return;
    if (typeof text !== 'string') {
      const content = fileText(kind, data.content);
      deps.invoke(`write_${kind}`, { workspaceId, nodeId, content }).catch((error) => deps.logError(`Erro migrar ${word} ${nodeId}:`, error));
      continue;
    }
    if (kind !== 'diagram') {
      if (text !== data.content) deps.replace(kind, nodeId, text);
      continue;
    }
    const read = contentFromFileText(kind, text, deps.normalize);
    if (read.ok) deps.replace(kind, nodeId, read.content);
    else deps.logError(invalidDiagramLine(nodeId), read.error);
  }
}
