// First step of the page: load the workspace index or create it, migrating the old single-canvas file.
import { invoke } from '../shell/shell';
import { keepInvalidCopy } from '../safety/keepCopy';
import { EMPTY_DOCUMENT_TEXT } from '../workspace/workspaceDocument';
import {
  FIRST_WORKSPACE_NAME,
  makeWorkspaceEntry,
  readWorkspaceIndex,
  serializeWorkspaceIndex,
  type WorkspaceIndex,
} from './workspaceIndex';

const TAG = '[useWorkspaces]';

/** Loads or creates the index; null when the boot failed or was cancelled. */
export async function bootWorkspaces(isCancelled: () => boolean = () => false): Promise<WorkspaceIndex | null> {
  try {
    const indexText = await invoke<string | null>('list_workspaces');
    if (isCancelled()) return null;
    if (typeof indexText === 'string') {
      const reading = readWorkspaceIndex(indexText);
      if (reading.kind === 'valid') return reading.index;
      if (reading.kind === 'unparsable') console.error(`${TAG} índice inválido, recriando:`, reading.error);
      // The index is about to be replaced: keep what was there first.
      const copyPath = await keepInvalidCopy('workspaces/index.json', indexText);
      console.info(`${TAG} índice anterior preservado em ${copyPath}`);
    }

    const legacyText = await invoke<string | null>('read_legacy_workspace');
    if (isCancelled()) return null;

    const entry = makeWorkspaceEntry(FIRST_WORKSPACE_NAME);
    const content = typeof legacyText === 'string' ? legacyText : EMPTY_DOCUMENT_TEXT;
    await invoke('write_workspace', { id: entry.id, content });
    const index: WorkspaceIndex = { version: 1, activeId: entry.id, workspaces: [entry] };
    await invoke('write_workspace_index', { content: serializeWorkspaceIndex(index) });

    if (typeof legacyText === 'string' && legacyText !== '') {
      try {
        await invoke('archive_legacy_workspace');
      } catch (error) {
        console.error(`${TAG} falha ao arquivar legado:`, error);
      }
      console.info(`${TAG} workspace.json antigo migrado`);
    }
    if (isCancelled()) return null;
    return index;
  } catch (error) {
    console.error(`${TAG} falha no boot:`, error);
    return null;
  }
}
