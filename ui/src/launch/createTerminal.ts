// The "Criar" action of the new-terminal dialog: persona files first, then the terminal's node data.
import { isLabelTaken, nextFreeLabel, type LabeledNode } from '../canvas/labels';
import { makeNodeId } from '../canvas/nodeIds';
import type { TerminalNodeData } from '../nodes/nodeData';
import { buildAgentLaunch } from './agentLaunch';
import { memoryInstructionFor, writePersonaFiles } from './personaFiles';
import { cleanFolder, type TerminalDialogFields } from './terminalDialogFields';

export interface CreateTerminalContext {
  workspaceId: string | null;
  /** The canvas nodes as they are now. */
  nodes: LabeledNode[];
  makeId?: () => string;
  makeUuid?: () => string;
}

/** A random version-4 UUID, also where `crypto.randomUUID` is missing. */
export function randomUuid(): string {
  if (typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

/** Builds the new terminal's data, writing its persona files before; null when the typed name is taken. */
export async function createTerminal(fields: TerminalDialogFields, context: CreateTerminalContext): Promise<TerminalNodeData | null> {
  const name = fields.name.trim();
  if (name !== '' && isLabelTaken(name, context.nodes)) return null;
  const label = name !== '' ? name : nextFreeLabel('term', context.nodes);
  const folder = cleanFolder(fields.cwd);
  const id = context.makeId ? context.makeId() : makeNodeId('terminal');
  const tool = fields.tool || 'shell';

  let command: string | null;
  let model: string | null;
  if (tool === 'shell') {
    command = fields.initialCommand.trim() === '' ? null : fields.initialCommand.trim();
    model = null;
  } else {
    model = fields.model;
    const memoryInstruction = await memoryInstructionFor(context.workspaceId, id);
    const launch = buildAgentLaunch({ tool, model, persona: fields.persona, id, memoryInstruction });
    command = launch.command;
    await writePersonaFiles(launch.files);
  }

  return {
    id,
    kind: 'terminal',
    label,
    cwd: folder === '' ? null : folder,
    command,
    tool: tool as TerminalNodeData['tool'],
    model,
    persona: fields.persona,
    icon: fields.icon,
    memoryEnabled: true,
    agentSessionId: tool === 'claude' ? (context.makeUuid ?? randomUuid)() : null,
  };
}

/** Lets one run of an async action through at a time, so Enter and a click on one press create once. */
export function singleFlight<T>(action: () => Promise<T>): () => Promise<T | undefined> {
  let running = false;
  return async () => {
    if (running) return undefined;
    running = true;
    try {
      return await action();
    } finally {
      running = false;
    }
  };
}
