// The workspace operations (switch, create, rename, remove) over the index held in memory.
import { invoke } from '../shell/shell';
import { EMPTY_DOCUMENT_TEXT } from '../workspace/workspaceDocument';
import { markWorkspaceRemoved } from './removedWorkspaces';
import {
  FIRST_WORKSPACE_NAME,
  makeWorkspaceEntry,
  serializeWorkspaceIndex,
  workspacesToClose,
  type WorkspaceIndex,
} from './workspaceIndex';

const TAG = '[useWorkspaces]';

/**
 * Holds the latest index; every operation starts from it, so operations that run one
 * after another see each other's results. Index writes are sent in order and not awaited.
 */
export class WorkspaceOperations {
  private current: WorkspaceIndex | null;

  constructor(
    initial: WorkspaceIndex | null,
    private readonly onChange: (index: WorkspaceIndex) => void,
    private readonly clock: () => number = Date.now,
  ) {
    this.current = initial;
  }

  get index(): WorkspaceIndex | null {
    return this.current;
  }

  /** Replaces the index in memory at once and writes it without waiting. */
  private saveIndex(index: WorkspaceIndex): void {
    this.current = index;
    this.onChange(index);
    invoke('write_workspace_index', { content: serializeWorkspaceIndex(index) }).catch((error) => {
      console.error(`${TAG} falha ao salvar índice:`, error);
    });
  }

  switchTo(id: string): void {
    const index = this.current;
    if (!index || index.activeId === id || !index.workspaces.some((entry) => entry.id === id)) return;
    const now = this.clock();
    const workspaces = index.workspaces.map((entry) => (entry.id === id ? { ...entry, lastOpened: now } : entry));
    this.saveIndex({ ...index, activeId: id, workspaces });
    for (const closeId of workspacesToClose(workspaces)) {
      invoke('close_workspace_ptys', { workspaceId: closeId }).catch((error) => {
        console.error(`${TAG} close_workspace_ptys[${closeId}]:`, error);
      });
    }
  }

  /** Writes the new workspace's file, then appends it to the index and makes it active. */
  async create(name: string, document?: Record<string, unknown> | null, id?: string, defaultCwd?: string): Promise<string> {
    // Only an empty name means the first workspace; a blank one becomes "Sem nome" like any other.
    const entry = makeWorkspaceEntry(name === '' ? FIRST_WORKSPACE_NAME : name, this.clock());
    if (id) entry.id = id;
    if (defaultCwd && defaultCwd !== '') entry.defaultCwd = defaultCwd;
    const content = document ? JSON.stringify({ version: 1, ...withoutVersion(document) }, null, 2) : EMPTY_DOCUMENT_TEXT;
    await invoke('write_workspace', { id: entry.id, content });
    const index = this.current ?? { version: 1, activeId: null, workspaces: [] };
    this.saveIndex({ ...index, activeId: entry.id, workspaces: [...index.workspaces, entry] });
    return entry.id;
  }

  rename(id: string, name: string): void {
    const trimmed = name.trim();
    const index = this.current;
    if (trimmed === '' || !index) return;
    this.saveIndex({
      ...index,
      workspaces: index.workspaces.map((entry) => (entry.id === id ? { ...entry, name: trimmed } : entry)),
    });
  }

  /** Stops every write for the workspace, closes its sessions, deletes its data and file, then drops the entry. */
  async remove(id: string): Promise<void> {
    if (!this.current || this.current.workspaces.length <= 1) return;
    markWorkspaceRemoved(id);
    await invoke('close_workspace_ptys', { workspaceId: id }).catch((error) => {
      console.error(`${TAG} close_workspace_ptys[${id}]:`, error);
    });
    await invoke('delete_workspace_data', { workspaceId: id }).catch((error) => {
      console.error(`${TAG} delete_workspace_data[${id}]:`, error);
    });
    await invoke('delete_workspace_file', { id }).catch((error) => {
      console.error(`${TAG} falha ao apagar arquivo:`, error);
    });
    const index = this.current;
    if (!index) return;
    const workspaces = index.workspaces.filter((entry) => entry.id !== id);
    if (workspaces.length === index.workspaces.length) return;
    const activeId = index.activeId === id ? workspaces[0]?.id ?? null : index.activeId;
    this.saveIndex({ ...index, activeId, workspaces });
  }
}

// The document's own version key is replaced by version 1 in front.
function withoutVersion(document: Record<string, unknown>): Record<string, unknown> {
  const { version: _version, ...rest } = document;
  return rest;
}
