// What the canvas screen needs for new terminals: `openTerminalDialog`, the dialogs to render and whether one is open.
import { useCallback, useState, type ReactNode } from 'react';
import type { LabeledNode } from '../canvas/labels';
import type { TerminalNodeData } from '../nodes/nodeData';
import { ProfileDialog } from '../profiles/ProfileDialog';
import { profileTemplate, type ProfileSave } from '../profiles/profileEdits';
import type { LaunchProfile } from '../profiles/profileTypes';
import type { ProfilesHandle } from '../profiles/useProfiles';
import { NewTerminalDialog } from './NewTerminalDialog';

export interface TerminalLauncherOptions {
  workspaceId: string | null;
  /** The active workspace's default folder. */
  defaultCwd: string | null;
  nodes: LabeledNode[];
  profiles: ProfilesHandle;
  /** Adds the created terminal: in the remembered placement rectangle, else at cascade. */
  onCreate(data: TerminalNodeData): void;
  /** The dialog closed without creating: forget a remembered placement rectangle. */
  onDismiss(): void;
}

export interface TerminalLauncher {
  openTerminalDialog(): void;
  isTerminalDialogOpen: boolean;
  isProfileDialogOpen: boolean;
  dialogs: ReactNode;
}

export function useTerminalLauncher({ workspaceId, defaultCwd, nodes, profiles, onCreate, onDismiss }: TerminalLauncherOptions): TerminalLauncher {
  const [opening, setOpening] = useState(0);
  const [open, setOpen] = useState(false);
  const [editing, setEditing] = useState<{ profile?: LaunchProfile } | null>(null);

  // A new key per opening resets every field of the dialog.
  const openTerminalDialog = useCallback(() => {
    setOpening((count) => count + 1);
    setOpen(true);
  }, []);

  const saveProfile = (save: ProfileSave) => {
    const patch = { name: save.name, kind: 'terminal', template: profileTemplate(save) };
    if (editing?.profile) profiles.updateProfile(editing.profile.id, patch);
    else profiles.addProfile(patch);
    setEditing(null);
  };
  const editedProfile = editing?.profile;

  const dialogs = (
    <>
      {open && (
        <NewTerminalDialog
          key={opening}
          workspaceId={workspaceId}
          defaultCwd={defaultCwd}
          nodes={nodes}
          profiles={profiles.profiles}
          onEditProfile={(profile) => setEditing({ profile })}
          onCreated={(data) => {
            onCreate(data);
            setOpen(false);
          }}
          onCancel={() => {
            setOpen(false);
            onDismiss();
          }}
        />
      )}
      {editing && (
        <ProfileDialog
          profile={editedProfile}
          onSave={saveProfile}
          onCancel={() => setEditing(null)}
          onDelete={
            editedProfile && !editedProfile.builtin
              ? () => {
                  profiles.removeProfile(editedProfile.id);
                  setEditing(null);
                }
              : undefined
          }
        />
      )}
    </>
  );

  return { openTerminalDialog, isTerminalDialogOpen: open, isProfileDialogOpen: editing !== null, dialogs };
}
