// The four memory texts of an agent terminal and the blank test used before removing one.

export interface AgentMemory {
  memory: string;
  project: string;
  feedback: string;
  user: string;
}

export const MEMORY_SLOTS: Array<keyof AgentMemory> = ['memory', 'project', 'feedback', 'user'];

/** True when every slot is empty after trimming; anything unreadable counts as not blank. */
export function isMemoryBlank(memory: unknown): boolean {
  if (memory === null || typeof memory !== 'object') return false;
  const record = memory as Record<string, unknown>;
  return MEMORY_SLOTS.every((slot) => typeof record[slot] === 'string' && (record[slot] as string).trim() === '');
}
