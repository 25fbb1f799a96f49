// Reads one workspace file into the canvas's starting state, preserving a file it cannot use.
import { invoke } from '../shell/shell';
import { keepCopyBeforeSaving } from '../safety/keepCopy';
import { emptyDocumentState, readWorkspaceDocument, type DocumentState } from './workspaceDocument';

export interface LoadedWorkspace {
  state: DocumentState;
  /** Resolves to whether saving over the file is allowed. */
  writable: Promise<boolean>;
}

/** Reads the file; a file that is unusable opens empty, and a copy of it is kept before any save. */
export async function loadWorkspace(id: string): Promise<LoadedWorkspace> {
  const tag = `[useWorkspace:${id}]`;
  let text: string | null;
  try {
    text = await invoke<string | null>('read_workspace', { id });
  } catch (error) {
    console.error(`${tag} falha ao ler:`, error);
    // The page has no text to copy; the store keeps the file it could not read beside it before
    // its first write over it, and refuses the write when it cannot.
    return { state: emptyDocumentState(), writable: Promise.resolve(true) };
  }
  if (typeof text !== 'string') {
    console.info(`${tag} sem arquivo, usando default`);
    return { state: emptyDocumentState(), writable: Promise.resolve(true) };
  }
  const reading = readWorkspaceDocument(text);
  if (reading.kind === 'valid') return { state: reading.state, writable: Promise.resolve(true) };
  if (reading.kind === 'invalid') console.warn(`${tag} formato inválido, default`);
  else console.error(`${tag} JSON inválido, default:`, reading.error);
  return { state: emptyDocumentState(), writable: keepCopyBeforeSaving(tag, `workspaces/${id}.json`, text) };
}
