// One open workspace: reads its document, then shows the canvas screen for it.
import { CanvasScreen } from '../canvas/CanvasScreen';
import { NotSavedNotice } from '../workspace/NotSavedNotice';
import { useWorkspace } from '../workspace/useWorkspace';
import type { WorkspacesHandle } from '../workspaces/useWorkspaces';
import { LoadingScreen } from './LoadingScreen';

export function WorkspaceScreen({ workspaces, workspaceId }: { workspaces: WorkspacesHandle; workspaceId: string }) {
  const workspace = useWorkspace(workspaceId);
  if (!workspace.loaded) return <LoadingScreen text="Carregando workspace…" />;
  return (
    <>
      <CanvasScreen workspace={workspace} workspaces={workspaces} />
      {!workspace.saving && <NotSavedNotice />}
    </>
  );
}
