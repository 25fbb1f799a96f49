import { describe, expect, it } from 'vitest';
import { isMemoryBlank } from '../memory/agentMemory';
import { emptyMemory, MEMORY_SLOT_TABLE } from './memorySlots';

describe('memory slots', () => {
  it('should list the slots in the fixed order with their files', () => {
    expect(MEMORY_SLOT_TABLE.map((slot) => [slot.key, slot.label, slot.filename])).toEqual([
      ['memory', 'Resumo', 'MEMORY.md'],
      ['project', 'Projeto', 'project.md'],
      ['feedback', 'Feedback', 'feedback.md'],
      ['user', 'Você', 'user.md'],
    ]);
  });

  it.each([
    ['four empty texts', emptyMemory(), true],
    ['spaces and line breaks only', { memory: '  \n', project: '\n\n', feedback: '\t ', user: ' \r\n ' }, true],
    ['one visible character', { memory: ' ', project: '', feedback: '  x  ', user: '' }, false],
    ['text only in the last slot', { memory: '', project: '', feedback: '', user: '.' }, false],
  ])('isMemoryBlank with %s should be %s', (_name, memory, blank) => {
    expect(isMemoryBlank(memory)).toBe(blank);
  });
});
