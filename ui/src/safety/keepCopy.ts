// Keeps a copy of a file the page could not validate, beside it, before anything is saved over it.
import { invoke } from '../shell/shell';

/** Copies the text to "<relPath>.invalid-<time>" under the data folder; resolves to the copy's path. */
export async function keepInvalidCopy(relPath: string, content: string, now: number = Date.now()): Promise<string> {
  const copyPath = `${relPath}.invalid-${now}`;
  await invoke('write_agent_file', { relPath: copyPath, content });
  return copyPath;
}

/** Keeps the copy and logs where; resolves to whether saving over the file is allowed (only once the copy exists). */
export async function keepCopyBeforeSaving(tag: string, relPath: string, content: string): Promise<boolean> {
  try {
    const copyPath = await keepInvalidCopy(relPath, content);
    console.info(`${tag} arquivo anterior preservado em ${copyPath}`);
    return true;
  } catch (error) {
    console.error(`${tag} falha ao preservar arquivo inválido:`, error);
    return false;
  }
}
