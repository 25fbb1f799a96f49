// What choosing a profile card does to the new-terminal dialog's fields.
import type { TerminalDialogFields } from '../launch/terminalDialogFields';
import type { LaunchProfile } from './profileTypes';

export function applyProfile(fields: TerminalDialogFields, profile: LaunchProfile): TerminalDialogFields {
  const next: TerminalDialogFields = { ...fields, name: profile.name, selectedProfileId: profile.id };
  const template = profile.template;
  if (template?.kind !== 'terminal') return next;
  const tool = template.tool ?? 'shell';
  return {
    ...next,
    cwd: template.cwd !== null && template.cwd !== undefined ? template.cwd : fields.cwd,
    tool,
    model: template.model ?? null,
    persona: template.persona ?? null,
    icon: template.icon ?? null,
    initialCommand: tool === 'shell' ? template.command ?? '' : '',
  };
}
