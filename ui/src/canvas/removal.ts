// Rules of node removal: which nodes ask about their memory, what each removal sends, and the confirmation queue.
import { terminalTool, type NodeData } from '../nodes/nodeData';

export interface RemovableNode {
  id: string;
  type?: string;
  data: NodeData;
}

export interface MemoryConfirmation {
  nodeId: string;
  label: string;
}

/** An agent terminal's memory is checked before it goes, when the workspace is known. */
export function needsMemoryCheck(node: RemovableNode, workspaceId: string | null): boolean {
  return node.type === 'terminal' && terminalTool(node.data) !== 'shell' && workspaceId !== null;
}

export function confirmationFor(node: RemovableNode): MemoryConfirmation {
  const label = typeof node.data.label === 'string' && node.data.label !== '' ? node.data.label : node.id;
  return { nodeId: node.id, label };
}

/** Each agent gets its own confirmation, in request order, once. */
export function enqueueConfirmation(queue: MemoryConfirmation[], item: MemoryConfirmation): MemoryConfirmation[] {
  return queue.some((queued) => queued.nodeId === item.nodeId) ? queue : [...queue, item];
}

/** The confirmation to show: the first whose node is still on the canvas. */
export function currentConfirmation(queue: MemoryConfirmation[], nodeIds: Set<string>): MemoryConfirmation | null {
  return queue.find((item) => nodeIds.has(item.nodeId)) ?? null;
}

export const DELETE_COMMANDS: Record<string, string> = {
  note: 'delete_note',
  diagram: 'delete_diagram',
  html: 'delete_html',
  terminal: 'delete_memory',
};

export function memoryFolderText(workspaceId: string | null, nodeId: string): string {
  return `~/.nalvo/memory/${workspaceId ?? ''}/${nodeId}`;
}
