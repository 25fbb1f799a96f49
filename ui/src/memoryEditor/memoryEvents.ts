// Which "memory-changed" events belong to the open dialog, and reading the memory answer.
import type { AgentMemory } from '../memory/agentMemory';
import { emptyMemory, isMemorySlotKey, type MemorySlotKey } from './memorySlots';

export interface MemoryChangedEvent {
  workspace_id?: string | null;
  node_id: string;
  slot: string;
  content: string;
}

export interface MemoryChange {
  slot: MemorySlotKey;
  content: string;
}

/**
 * The change an event carries for this node, or null. An event without a workspace id is taken;
 * one whose set workspace id differs from the dialog's set workspace id is not.
 */
export function memoryChangeFor(payload: unknown, workspaceId: string | null, nodeId: string): MemoryChange | null {
  if (payload === null || typeof payload !== 'object') return null;
  const event = payload as Partial<MemoryChangedEvent>;
  if (event.node_id !== nodeId) return null;
  const eventWorkspace = typeof event.workspace_id === 'string' ? event.workspace_id : null;
  if (eventWorkspace !== null && workspaceId !== null && eventWorkspace !== workspaceId) return null;
  if (!isMemorySlotKey(event.slot) || typeof event.content !== 'string') return null;
  return { slot: event.slot, content: event.content };
}

/** The answer of `read_memory` as four texts; anything missing or not text reads as empty. */
export function readAgentMemory(answer: unknown): AgentMemory {
  const memory = emptyMemory();
  if (answer === null || typeof answer !== 'object') return memory;
  const record = answer as Record<string, unknown>;
  for (const slot of Object.keys(memory) as MemorySlotKey[]) {
    if (typeof record[slot] === 'string') memory[slot] = record[slot] as string;
  }
  return memory;
}
