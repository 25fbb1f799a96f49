// Which picture a profile card shows: its own icon, or the drawing of the tool it runs.
import type { LaunchProfile } from './profileTypes';

export type ToolDrawing = 'shell' | 'claude' | 'codex' | 'gemini';

export type ProfileIconKind = { icon: string } | { drawing: ToolDrawing };

const NAMED_TOOLS: ToolDrawing[] = ['claude', 'codex', 'gemini'];

export function profileIconKind(profile: LaunchProfile): ProfileIconKind {
  const template = profile.template;
  if (template?.kind === 'terminal' && typeof template.icon === 'string' && template.icon !== '') return { icon: template.icon };
  const tool = template?.tool;
  if (typeof tool === 'string' && tool !== 'shell' && tool !== '') {
    return { drawing: (NAMED_TOOLS as string[]).includes(tool) ? (tool as ToolDrawing) : 'shell' };
  }
  const words = `${profile.id} ${profile.name}`.toLowerCase();
  return { drawing: NAMED_TOOLS.find((name) => words.includes(name)) ?? 'shell' };
}
