// The new-terminal dialog's fields and the text rules applied to them while the user types.
import { isLabelTaken, type LabeledNode } from '../canvas/labels';
import type { AgentToolId } from '../nodes/nodeData';

export type ProfileTab = 'roles' | 'tools';

export interface TerminalDialogFields {
  name: string;
  cwd: string;
  initialCommand: string;
  tool: AgentToolId | string;
  model: string | null;
  persona: string | null;
  icon: string | null;
  selectedProfileId: string | null;
  profileTab: ProfileTab;
}

/** The fields as every opening of the dialog starts them. */
export function openedFields(defaultCwd: string | null | undefined): TerminalDialogFields {
  return {
    name: '',
    cwd: defaultCwd ?? '',
    initialCommand: '',
    tool: 'shell',
    model: null,
    persona: null,
    icon: null,
    selectedProfileId: null,
    profileTab: 'roles',
  };
}

/** Removes one pair of matching quotes that wraps the whole text (a pasted "C:\path" or '~/x'). */
export function stripWrappingQuotes(text: string): string {
  if (text.length >= 2) {
    const first = text[0];
    if ((first === '"' || first === "'") && text[text.length - 1] === first) return text.slice(1, -1);
  }
  return text;
}

/** The folder as used: trimmed, unquoted, trimmed again. */
export function cleanFolder(text: string): string {
  return stripWrappingQuotes(text.trim()).trim();
}

/** The typed name when it also names a subagent found for the folder, else null. */
export function subagentCollision(name: string, agentNames: string[]): string | null {
  const trimmed = name.trim();
  if (trimmed === '') return null;
  return agentNames.includes(trimmed.toLowerCase()) ? trimmed : null;
}

/** The typed name when another terminal or note already has it, else null. */
export function duplicateName(name: string, nodes: LabeledNode[]): string | null {
  const trimmed = name.trim();
  return trimmed !== '' && isLabelTaken(trimmed, nodes) ? trimmed : null;
}
