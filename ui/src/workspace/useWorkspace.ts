// The page hook that reads one workspace file and saves it, debounced, while the user works.
import { useCallback, useEffect, useRef, useState } from 'react';
import { DocumentSaver } from './documentSaver';
import { loadWorkspace } from './loadWorkspace';
import { emptyDocumentState, type DocumentState } from './workspaceDocument';

export interface WorkspaceHandle {
  loaded: boolean;
  initial: DocumentState;
  save(state: DocumentState): void;
  /** False while the workspace's changes are not reaching its file (refused or failing writes). */
  saving: boolean;
}

export function useWorkspace(id: string): WorkspaceHandle {
  const [loaded, setLoaded] = useState(false);
  const [initial, setInitial] = useState<DocumentState>(emptyDocumentState);
  const [saving, setSaving] = useState(true);
  const saver = useRef<DocumentSaver | null>(null);
  if (saver.current === null) saver.current = new DocumentSaver(id, undefined, setSaving);

  useEffect(() => {
    let cancelled = false;
    void loadWorkspace(id).then((result) => {
      if (cancelled) return;
      saver.current!.guard(result.writable);
      saver.current!.keep(result.kept);
      setInitial(result.state);
      setLoaded(true);
    });
    // Closing the window unmounts nothing, so the pending text is written when the page goes away too.
    const flushOnExit = () => saver.current!.flush();
    window.addEventListener('pagehide', flushOnExit);
    return () => {
      cancelled = true;
      window.removeEventListener('pagehide', flushOnExit);
      saver.current!.flush();
    };
  }, [id]);

  const save = useCallback((state: DocumentState) => saver.current!.save(state), []);
  return { loaded, initial, save, saving };
}
