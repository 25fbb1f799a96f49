// The profile cards at the top of the new-terminal dialog, in two tabs: roles and tools.
import type { ProfileTab } from '../launch/terminalDialogFields';
import { ProfileIcon } from './ProfileIcon';
import type { LaunchProfile } from './profileTypes';

interface ProfileCardsProps {
  profiles: LaunchProfile[];
  tab: ProfileTab;
  selectedId: string | null;
  onTab(tab: ProfileTab): void;
  onApply(profile: LaunchProfile): void;
  onEdit(profile: LaunchProfile): void;
  onNew(): void;
}

export function ProfileCards({ profiles, tab, selectedId, onTab, onApply, onEdit, onNew }: ProfileCardsProps) {
  const terminals = profiles.filter((profile) => profile.kind === 'terminal');
  if (terminals.length === 0) return null;
  const roles = terminals.filter((profile) => profile.category === 'role');
  const tools = terminals.filter((profile) => profile.category !== 'role');
  const shownTab: ProfileTab = roles.length > 0 ? tab : 'tools';
  const shown = shownTab === 'roles' ? roles : tools;
  return (
    <div className="profile-cards">
      <div className="profile-tabs" role="tablist">
        {roles.length > 0 && (
          <button type="button" role="tab" aria-selected={shownTab === 'roles'} className={`profile-tab${shownTab === 'roles' ? ' active' : ''}`} onClick={() => onTab('roles')}>
            Papéis
          </button>
        )}
        <button type="button" role="tab" aria-selected={shownTab === 'tools'} className={`profile-tab${shownTab === 'tools' ? ' active' : ''}`} onClick={() => onTab('tools')}>
          Ferramentas
        </button>
      </div>
      <div className="profile-card-grid">
        {shown.map((profile) => (
          <div key={profile.id} className={`profile-card${profile.id === selectedId ? ' active' : ''}`}>
            <button type="button" className="profile-card-main" title={profile.description || profile.name} onClick={() => onApply(profile)}>
              <ProfileIcon profile={profile} />
              <span className="profile-card-name">{profile.name}</span>
            </button>
            {!profile.builtin && (
              <button type="button" className="profile-card-edit" title="Editar profile" aria-label="Editar profile" onClick={() => onEdit(profile)}>
                ✎
              </button>
            )}
          </div>
        ))}
        <div className="profile-card new">
          <button type="button" className="profile-card-main" title="Criar um novo profile" onClick={onNew}>
            <span className="profile-card-plus">＋</span>
            <span className="profile-card-name">Novo</span>
          </button>
        </div>
      </div>
    </div>
  );
}
