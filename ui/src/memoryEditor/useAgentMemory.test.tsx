// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, settle, type FakeShell } from '../test/fakeShell';
import { useAgentMemory } from './useAgentMemory';

describe('useAgentMemory', () => {
  let fake: FakeShell;
  let errors: ReturnType<typeof vi.spyOn>;
  beforeEach(() => {
    vi.useFakeTimers();
    fake = installFakeShell({ 'memory/ws-a/n1/MEMORY.md': '# Resumo', 'memory/ws-a/n1/user.md': 'prefere pt-BR' });
    errors = vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  const mount = (workspaceId: string | null = 'ws-a', nodeId = 'n1') =>
    renderHook(({ ws, node }) => useAgentMemory(ws, node), { initialProps: { ws: workspaceId, node: nodeId } });
  const writes = () => fake.callsOf('write_memory').map((call) => call.args);

  it('should load the four texts and stop loading', async () => {
    const { result } = mount();
    expect(result.current.loading).toBe(true);
    await act(settle);
    expect(result.current.loading).toBe(false);
    expect(result.current.files).toEqual({ memory: '# Resumo', project: '', feedback: '', user: 'prefere pt-BR' });
  });

  it('should log a failed read, keep empty slots and stop loading', async () => {
    fake.override('read_memory', () => {
      throw 'id de no invalido';
    });
    const { result } = mount();
    await act(settle);
    expect(result.current.loading).toBe(false);
    expect(result.current.files.memory).toBe('');
    expect(errors).toHaveBeenCalledWith('read_memory:', 'id de no invalido');
  });

  it('should write a slot 400 ms after its last change, once', async () => {
    const { result } = mount();
    await act(settle);
    act(() => result.current.setSlot('project', 'a'));
    act(() => result.current.setSlot('project', 'ab'));
    expect(result.current.files.project).toBe('ab');
    act(() => void vi.advanceTimersByTime(399));
    expect(writes()).toEqual([]);
    act(() => void vi.advanceTimersByTime(1));
    expect(writes()).toEqual([{ workspaceId: 'ws-a', nodeId: 'n1', slot: 'project', content: 'ab' }]);
  });

  it('should write the pending text once when closed 100 ms after typing', async () => {
    const { result, unmount } = mount();
    await act(settle);
    act(() => result.current.setSlot('project', 'decisão: usar vitest'));
    act(() => void vi.advanceTimersByTime(100));
    unmount();
    vi.advanceTimersByTime(1000);
    expect(writes()).toEqual([{ workspaceId: 'ws-a', nodeId: 'n1', slot: 'project', content: 'decisão: usar vitest' }]);
  });

  it('should log a failed timed write and keep the text', async () => {
    fake.override('write_memory', () => {
      throw 'disco cheio';
    });
    const { result } = mount();
    await act(settle);
    act(() => result.current.setSlot('feedback', 'f'));
    await act(async () => {
      vi.advanceTimersByTime(400);
      await settle();
    });
    expect(errors).toHaveBeenCalledWith('write_memory[feedback]:', 'disco cheio');
    expect(result.current.files.feedback).toBe('f');
  });

  it('should flush pending writes for the old ids when the ids change', async () => {
    const { result, rerender } = mount();
    await act(settle);
    act(() => result.current.setSlot('user', 'antes'));
    rerender({ ws: 'ws-a', node: 'n2' });
    await act(settle);
    expect(writes()).toEqual([{ workspaceId: 'ws-a', nodeId: 'n1', slot: 'user', content: 'antes' }]);
    expect(fake.callsOf('read_memory').map((call) => call.args?.nodeId)).toEqual(['n1', 'n2']);
  });

  it('should ignore a read answer that arrives after the ids changed', async () => {
    let answerFirst: (value: unknown) => void = () => {};
    fake.override('read_memory', (args) =>
      args.nodeId === 'n1' ? new Promise((resolve) => (answerFirst = resolve)) : { memory: 'de n2', project: '', feedback: '', user: '' },
    );
    const { result, rerender } = mount();
    rerender({ ws: 'ws-a', node: 'n2' });
    await act(settle);
    await act(async () => {
      answerFirst({ memory: 'de n1', project: '', feedback: '', user: '' });
      await settle();
    });
    expect(result.current.files.memory).toBe('de n2');
  });

  it('should neither read nor write without a workspace id', async () => {
    const { result, unmount } = mount(null);
    expect(result.current.loading).toBe(false);
    act(() => result.current.setSlot('memory', 'só na tela'));
    expect(result.current.files.memory).toBe('só na tela');
    act(() => void vi.advanceTimersByTime(1000));
    unmount();
    expect(fake.callsOf('read_memory')).toEqual([]);
    expect(writes()).toEqual([]);
  });

  it('should take the agent\'s edits for this node without writing back or dropping a pending write', async () => {
    const { result } = mount();
    await act(settle);
    act(() => result.current.setSlot('project', 'do usuário'));
    act(() => fake.emit('memory-changed', { workspace_id: 'ws-a', node_id: 'n1', slot: 'project', content: 'do agente' }));
    act(() => fake.emit('memory-changed', { workspace_id: 'ws-a', node_id: 'n9', slot: 'user', content: 'outro nó' }));
    act(() => fake.emit('memory-changed', { workspace_id: 'ws-b', node_id: 'n1', slot: 'user', content: 'outro workspace' }));
    act(() => fake.emit('memory-changed', { workspace_id: null, node_id: 'n1', slot: 'feedback', content: 'sem workspace' }));
    expect(result.current.files).toEqual({ memory: '# Resumo', project: 'do agente', feedback: 'sem workspace', user: 'prefere pt-BR' });
    expect(writes()).toEqual([]);
    act(() => void vi.advanceTimersByTime(400));
    // The user's pending text still goes out: last writer wins.
    expect(writes()).toEqual([{ workspaceId: 'ws-a', nodeId: 'n1', slot: 'project', content: 'do usuário' }]);
  });

  it('should drop the old node\'s listener when the ids change', async () => {
    const { result, rerender } = mount();
    await act(settle);
    rerender({ ws: 'ws-a', node: 'n2' });
    await act(settle);
    act(() => fake.emit('memory-changed', { workspace_id: 'ws-a', node_id: 'n1', slot: 'project', content: 'de n1' }));
    expect(result.current.files.project).toBe('');
    act(() => fake.emit('memory-changed', { workspace_id: 'ws-a', node_id: 'n2', slot: 'project', content: 'de n2' }));
    expect(result.current.files.project).toBe('de n2');
  });
});
