// The four memory slots as the user sees them: label, hint and file, in their fixed order.
import { MEMORY_SLOTS, type AgentMemory } from '../memory/agentMemory';

export type MemorySlotKey = keyof AgentMemory;

export interface MemorySlot {
  key: MemorySlotKey;
  label: string;
  hint: string;
  filename: string;
}

export const MEMORY_SLOT_TABLE: MemorySlot[] = [
  { key: 'memory', label: 'Resumo', hint: 'Índice curado do que o agente sabe — o panorama geral', filename: 'MEMORY.md' },
  { key: 'project', label: 'Projeto', hint: 'O que o agente aprendeu sobre o projeto e o código', filename: 'project.md' },
  { key: 'feedback', label: 'Feedback', hint: 'Correções e aprendizados que o agente recebeu', filename: 'feedback.md' },
  { key: 'user', label: 'Você', hint: 'Preferências suas que o agente percebeu', filename: 'user.md' },
];

export function emptyMemory(): AgentMemory {
  return { memory: '', project: '', feedback: '', user: '' };
}

export function isMemorySlotKey(value: unknown): value is MemorySlotKey {
  return typeof value === 'string' && (MEMORY_SLOTS as string[]).includes(value);
}

export function memorySlot(key: MemorySlotKey): MemorySlot {
  return MEMORY_SLOT_TABLE.find((slot) => slot.key === key)!;
}

/** A slot counts as filled when its text has something besides white space. */
export function isSlotFilled(text: string): boolean {
  return text.trim() !== '';
}
