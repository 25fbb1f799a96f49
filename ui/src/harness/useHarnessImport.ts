// The harness import dialog's state on the canvas screen: open after a folder was read, busy while importing.
import { useCallback, useRef, useState } from 'react';
import { buildHarnessWorkspace, chooseHarnessFolder, type HarnessDialogState, type HarnessIds } from './harnessImport';

export type CreateWorkspace = (name: string, document: Record<string, unknown>, id: string) => Promise<unknown>;

export interface HarnessImportHandle {
  dialog: HarnessDialogState | null;
  busy: boolean;
  chooseHarnessFolder(): Promise<void>;
  importHarness(): Promise<void>;
  /** Closes the dialog unless an import is running. */
  close(): void;
}

export function useHarnessImport(createWorkspace: CreateWorkspace, ids?: HarnessIds): HarnessImportHandle {
  const [dialog, setDialog] = useState<HarnessDialogState | null>(null);
  const [busy, setBusy] = useState(false);
  const dialogRef = useRef(dialog);
  dialogRef.current = dialog;
  const busyRef = useRef(false);

  const choose = useCallback(async () => {
    const state = await chooseHarnessFolder();
    if (state) setDialog(state);
  }, []);

  const importHarness = useCallback(async () => {
    const state = dialogRef.current;
    if (!state || state.error !== undefined || busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    try {
      const built = await buildHarnessWorkspace(state, ids);
      setDialog(null);
      await createWorkspace(state.name, built.document as unknown as Record<string, unknown>, built.workspaceId);
    } catch (error) {
      console.error('Erro ao importar harness:', error);
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  }, [createWorkspace, ids]);

  const close = useCallback(() => {
    if (!busyRef.current) setDialog(null);
  }, []);

  return { dialog, busy, chooseHarnessFolder: choose, importHarness, close };
}
