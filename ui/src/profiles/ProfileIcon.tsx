// A profile card's picture: the profile's icon, or a line drawing of its tool.
import type { ReactElement } from 'react';
import { Icon } from '../ui/Icon';
import { profileIconKind, type ToolDrawing } from './profileIconKind';
import type { LaunchProfile } from './profileTypes';

const STROKE = { fill: 'none', stroke: 'currentColor', strokeWidth: 1.8, strokeLinecap: 'round', strokeLinejoin: 'round' } as const;

const DRAWINGS: Record<ToolDrawing, ReactElement> = {
  shell: (
    <>
      <polyline points="5,7 10,12 5,17" {...STROKE} />
      <line x1="13" y1="17" x2="19" y2="17" {...STROKE} />
    </>
  ),
  claude: (
    <>
      <line x1="12" y1="3" x2="12" y2="21" {...STROKE} />
      <line x1="3" y1="12" x2="21" y2="12" {...STROKE} />
      <line x1="5.6" y1="5.6" x2="18.4" y2="18.4" {...STROKE} />
      <line x1="5.6" y1="18.4" x2="18.4" y2="5.6" {...STROKE} />
    </>
  ),
  codex: (
    <>
      <polyline points="8.5,7 4,12 8.5,17" {...STROKE} />
      <polyline points="15.5,7 20,12 15.5,17" {...STROKE} />
    </>
  ),
  gemini: <path d="M12 2 Q13 11 22 12 Q13 13 12 22 Q11 13 2 12 Q11 11 12 2 Z" fill="currentColor" />,
};

export function ProfileIcon({ profile }: { profile: LaunchProfile }) {
  const kind = profileIconKind(profile);
  if ('icon' in kind) return <Icon name={kind.icon} size={22} className="profile-icon" />;
  return (
    <svg className="profile-icon" width="22" height="22" viewBox="0 0 24 24" aria-hidden="true">
      {DRAWINGS[kind.drawing]}
    </svg>
  );
}
