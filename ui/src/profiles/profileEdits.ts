// What the profile dialog saves, and the template the canvas stores for it.
import { findAgentTool } from '../launch/agentTools';
import type { ProfileTemplate } from './profileTypes';

export interface ProfileDialogValues {
  name: string;
  tool: string;
  model: string | null;
  persona: string;
  cwd: string | null;
}

export interface ProfileSave {
  name: string;
  tool: string;
  model: string | null;
  persona: string | null;
  cwd: string | null;
}

/** The dialog's values as saved: trimmed name, no model for the shell, persona only where the tool takes one. */
export function profileSaveValues(values: ProfileDialogValues): ProfileSave {
  const takesPersona = findAgentTool(values.tool)?.supportsPersona === true;
  const persona = values.persona.trim();
  return {
    name: values.name.trim(),
    tool: values.tool,
    model: values.tool === 'shell' ? null : values.model,
    persona: takesPersona && persona !== '' ? persona : null,
    cwd: values.cwd,
  };
}

/** The stored template of a saved profile, keys in the order user profiles are written. */
export function profileTemplate(save: ProfileSave): ProfileTemplate {
  return {
    kind: 'terminal',
    cwd: save.cwd,
    command: save.tool === 'shell' ? null : save.tool,
    tool: save.tool,
    model: save.model,
    persona: save.persona,
  };
}
