// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { useRef, useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, settle, type FakeShell } from '../test/fakeShell';
import { toCanvasNode, type CanvasEdge, type CanvasNode } from '../workspace/workspaceDocument';
import type { NodeData } from '../nodes/nodeData';
import { useNodeRemoval } from './useNodeRemoval';

const agent = (id: string, label = id): NodeData =>
  ({ id, kind: 'terminal', label, cwd: null, command: 'claude', tool: 'claude', model: null, persona: null, icon: null, memoryEnabled: true, agentSessionId: null }) as NodeData;
const shell = (id: string): NodeData => ({ id, kind: 'terminal', label: id, cwd: null, command: null });
const note = (id: string): NodeData => ({ id, kind: 'note', label: id, content: '' });

function setup(data: NodeData[], edges: CanvasEdge[] = []) {
  return renderHook(() => {
    const [nodes, setNodes] = useState<CanvasNode[]>(data.map((d) => toCanvasNode(d, { x: 0, y: 0 })));
    const [edgeList, setEdges] = useState<CanvasEdge[]>(edges);
    const nodesRef = useRef(nodes);
    nodesRef.current = nodes;
    const removal = useNodeRemoval({ nodes, nodesRef, setNodes, setEdges, workspaceId: 'ws-a', onBrowserNodeRemoved: () => {} });
    return { nodes, edges: edgeList, removal };
  });
}

const withMemory = (fake: FakeShell, nodeId: string) => fake.files.set(`memory/ws-a/${nodeId}/MEMORY.md`, 'lembrar disso');
const ids = (nodes: CanvasNode[]) => nodes.map((node) => node.id);

describe('useNodeRemoval', () => {
  let fake: FakeShell;
  beforeEach(() => {
    fake = installFakeShell();
    vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => vi.restoreAllMocks());

  it('should remove a shell terminal at once, closing its session, deleting its memory and its edges', async () => {
    const { result } = setup([shell('t1'), note('n1')], [{ id: 'e', source: 't1', target: 'n1' }]);
    act(() => result.current.removal.requestNodeRemoval('t1'));
    await act(settle);
    expect(ids(result.current.nodes)).toEqual(['n1']);
    expect(result.current.edges).toEqual([]);
    expect(fake.calls.map((call) => call.name)).toEqual(['close_pty', 'delete_memory']);
  });

  it('should remove an agent with blank memory without asking', async () => {
    const { result } = setup([agent('a1')]);
    act(() => result.current.removal.requestNodeRemoval('a1'));
    await act(settle);
    expect(result.current.nodes).toEqual([]);
    expect(result.current.removal.confirmation).toBeNull();
  });

  it('should give several agents with memory their own confirmations, one after another', async () => {
    withMemory(fake, 'a1');
    withMemory(fake, 'a2');
    const { result } = setup([agent('a1', 'revisor'), agent('a2', 'coder')]);
    act(() => {
      result.current.removal.requestNodeRemoval('a1');
      result.current.removal.requestNodeRemoval('a2');
    });
    await act(settle);
    expect(result.current.removal.confirmation).toEqual({ nodeId: 'a1', label: 'revisor' });
    act(() => result.current.removal.confirmRemoval());
    expect(ids(result.current.nodes)).toEqual(['a2']);
    expect(result.current.removal.confirmation).toEqual({ nodeId: 'a2', label: 'coder' });
    act(() => result.current.removal.cancelConfirmation());
    expect(ids(result.current.nodes)).toEqual(['a2']);
    expect(result.current.removal.confirmation).toBeNull();
  });

  it('should ask, not delete, when the memory cannot be read', async () => {
    fake.override('read_memory', () => {
      throw 'Falha ao ler memória';
    });
    const { result } = setup([agent('a1')]);
    act(() => result.current.removal.requestNodeRemoval('a1'));
    await act(settle);
    expect(console.error).toHaveBeenCalledWith('Erro read_memory[a1]:', 'Falha ao ler memória');
    expect(ids(result.current.nodes)).toEqual(['a1']);
    expect(result.current.removal.confirmation?.nodeId).toBe('a1');
    expect(fake.callsOf('delete_memory')).toHaveLength(0);
  });

  it('should do nothing when the memory answer arrives after the node is gone', async () => {
    let answer: (value: unknown) => void = () => {};
    fake.override('read_memory', () => new Promise((resolve) => (answer = resolve)));
    withMemory(fake, 'a1');
    const { result } = setup([agent('a1'), note('n1')]);
    act(() => result.current.removal.requestNodeRemoval('a1'));
    // The node goes another way while the read is pending.
    act(() => result.current.removal.removeNode('a1'));
    const callsBefore = fake.calls.length;
    await act(async () => {
      answer({ memory: 'x', project: '', feedback: '', user: '' });
      await settle();
    });
    expect(result.current.removal.confirmation).toBeNull();
    expect(fake.calls.length).toBe(callsBefore);
    expect(ids(result.current.nodes)).toEqual(['n1']);
  });

  it('should log a failed file delete and still drop the node', async () => {
    fake.override('delete_note', () => {
      throw 'negado';
    });
    const { result } = setup([note('n1')]);
    act(() => result.current.removal.requestNodeRemoval('n1'));
    await act(settle);
    expect(result.current.nodes).toEqual([]);
    expect(console.error).toHaveBeenCalledWith('Erro delete_note[n1]:', 'negado');
  });
});
