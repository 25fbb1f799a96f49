// Boots the workspace list and mounts one screen per active workspace, keyed by its id.
import { useWorkspaces } from '../workspaces/useWorkspaces';
import { LoadingScreen } from './LoadingScreen';
import { WorkspaceScreen } from './WorkspaceScreen';

export function WorkspacesGate() {
  const workspaces = useWorkspaces();
  if (!workspaces.loaded || !workspaces.activeId) return <LoadingScreen text="Carregando workspaces…" />;
  return <WorkspaceScreen key={workspaces.activeId} workspaces={workspaces} workspaceId={workspaces.activeId} />;
}
