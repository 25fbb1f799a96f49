import { describe, expect, it } from 'vitest';
import { memoryChangeFor, readAgentMemory } from './memoryEvents';

describe('memoryChangeFor', () => {
  const change = { slot: 'project', content: 'novo' };
  it.each([
    ['same node and workspace', { workspace_id: 'ws-a', node_id: 'n1', ...change }, 'ws-a', true],
    ['event without workspace id', { node_id: 'n1', ...change }, 'ws-a', true],
    ['event with a null workspace id', { workspace_id: null, node_id: 'n1', ...change }, 'ws-a', true],
    ['dialog without workspace id', { workspace_id: 'ws-b', node_id: 'n1', ...change }, null, true],
    ['another node', { workspace_id: 'ws-a', node_id: 'n2', ...change }, 'ws-a', false],
    ['another set workspace', { workspace_id: 'ws-b', node_id: 'n1', ...change }, 'ws-a', false],
    ['a slot outside the four', { workspace_id: 'ws-a', node_id: 'n1', slot: 'notes', content: 'x' }, 'ws-a', false],
    ['content that is not text', { workspace_id: 'ws-a', node_id: 'n1', slot: 'user', content: 3 }, 'ws-a', false],
    ['no payload', null, 'ws-a', false],
  ])('should handle %s', (_name, payload, workspaceId, taken) => {
    const result = memoryChangeFor(payload, workspaceId, 'n1');
    if (taken) expect(result).toEqual({ slot: (payload as { slot: string }).slot, content: (payload as { content: string }).content });
    else expect(result).toBeNull();
  });
});

describe('readAgentMemory', () => {
  it('should keep the four texts and read anything else as empty', () => {
    expect(readAgentMemory({ memory: 'm', project: 7, user: 'u', extra: 'x' })).toEqual({ memory: 'm', project: '', feedback: '', user: 'u' });
    expect(readAgentMemory(null)).toEqual({ memory: '', project: '', feedback: '', user: '' });
  });
});
