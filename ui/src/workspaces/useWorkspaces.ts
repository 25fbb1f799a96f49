// The page hook that owns the workspace list: boot, then switch, create, rename and remove.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { bootWorkspaces } from './workspacesBoot';
import { WorkspaceOperations } from './workspaceOperations';
import type { WorkspaceIndex } from './workspaceIndex';

export interface WorkspacesHandle {
  loaded: boolean;
  index: WorkspaceIndex | null;
  activeId: string | null;
  switchTo(id: string): void;
  create(name: string, document?: Record<string, unknown> | null, id?: string, defaultCwd?: string): Promise<string>;
  rename(id: string, name: string): void;
  remove(id: string): Promise<void>;
}

export function useWorkspaces(): WorkspacesHandle {
  const [index, setIndex] = useState<WorkspaceIndex | null>(null);
  const [loaded, setLoaded] = useState(false);
  const operations = useRef<WorkspaceOperations | null>(null);
  if (operations.current === null) operations.current = new WorkspaceOperations(null, setIndex);

  useEffect(() => {
    let cancelled = false;
    void bootWorkspaces(() => cancelled).then((booted) => {
      if (cancelled) return;
      if (booted) {
        operations.current = new WorkspaceOperations(booted, setIndex);
        setIndex(booted);
      }
      setLoaded(true);
    });
    return () => {
      cancelled = true;
    };
  }, []);

  const switchTo = useCallback((id: string) => operations.current!.switchTo(id), []);
  const create = useCallback(
    (name: string, document?: Record<string, unknown> | null, id?: string, defaultCwd?: string) =>
      operations.current!.create(name, document, id, defaultCwd),
    [],
  );
  const rename = useCallback((id: string, name: string) => operations.current!.rename(id, name), []);
  const remove = useCallback((id: string) => operations.current!.remove(id), []);

  return useMemo(
    () => ({ loaded, index, activeId: index?.activeId ?? null, switchTo, create, rename, remove }),
    [loaded, index, switchTo, create, rename, remove],
  );
}
