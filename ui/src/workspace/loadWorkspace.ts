// Reads one workspace file into the canvas's starting state, preserving a file it cannot use.
import { invoke } from '../shell/shell';
import { keepCopyBeforeSaving } from '../safety/keepCopy';
import { emptyDocumentState, NOTHING_KEPT, readWorkspaceDocument, type DocumentState, type KeptRecords } from './workspaceDocument';

export interface LoadedWorkspace {
  state: DocumentState;
  /** What the file holds that the canvas does not show, to be written back with every save. */
  kept: KeptRecords;
  /** Resolves to whether saving over the file is allowed. */
  writable: Promise<boolean>;
}

/**
 * Reads the file; a file that is unusable opens empty, and a copy of it is kept before any save.
 * Items of a usable file that the canvas cannot show are kept for the saves.
 */
export async function loadWorkspace(id: string): Promise<LoadedWorkspace> {
  const tag = `[useWorkspace:${id}]`;
  let text: string | null;
  try {
    text = await invoke<string | null>('read_workspace', { id });
  } catch (error) {
    console.error(`${tag} falha ao ler:`, error);
    // The page has no text to copy; the store keeps the file it could not read beside it before
    // its first write over it, and refuses the write when it cannot.
    return { state: emptyDocumentState(), kept: NOTHING_KEPT, writable: Promise.resolve(true) };
  }
  if (typeof text !== 'string') {
    console.info(`${tag} sem arquivo, usando default`);
    return { state: emptyDocumentState(), kept: NOTHING_KEPT, writable: Promise.resolve(true) };
  }
  const reading = readWorkspaceDocument(text);
  if (reading.kind === 'valid') {
    for (const notice of reading.notices) console.warn(`${tag} ${notice}`);
    return { state: reading.state, kept: reading.kept, writable: Promise.resolve(true) };
  }
  if (reading.kind === 'invalid') console.warn(`${tag} formato inválido, default`);
  else console.error(`${tag} JSON inválido, default:`, reading.error);
  return { state: emptyDocumentState(), kept: NOTHING_KEPT, writable: keepCopyBeforeSaving(tag, `workspaces/${id}.json`, text) };
}
