// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup } from '@testing-library/react';
import { installFakeShell, settle, type FakeShell } from '../test/fakeShell';
import { renderNode } from '../notes/nodeTestHarness';
import type { TerminalNodeData } from '../nodes/nodeData';
import type { TerminalViewHandlers } from './TerminalView';
import { TerminalNode } from './TerminalNode';

// The emulator needs a real engine; this stand-in keeps its handlers so the test plays the size watcher.
const views: Array<{ handlers: TerminalViewHandlers }> = [];
vi.mock('./TerminalView', () => ({
  TerminalView: class {
    rows = 24;
    cols = 80;
    constructor(_element: HTMLElement, readonly handlers: TerminalViewHandlers) {
      views.push(this);
    }
    write() {}
    print() {}
    replay() {}
    dispose() {}
  },
}));

const terminal: TerminalNodeData = {
  id: 'terminal-r1',
  kind: 'terminal',
  label: 'term-1',
  cwd: null,
  command: null,
  tool: 'shell',
  model: null,
  persona: null,
  icon: null,
  memoryEnabled: true,
  agentSessionId: null,
};

describe('TerminalNode', () => {
  let shell: FakeShell;
  beforeEach(() => {
    views.length = 0;
    shell = installFakeShell();
  });
  afterEach(cleanup);

  it('should send its first resize only after ensure_pty has answered', async () => {
    let answer: (value: unknown) => void = () => undefined;
    shell.override('ensure_pty', () => new Promise((resolve) => (answer = resolve)));
    renderNode(TerminalNode, terminal);
    await act(settle);
    // The size watcher reports the initial size while the session is still being made.
    views[0].handlers.onResize(30, 100);
    await settle();
    expect(shell.callsOf('resize_pty')).toEqual([]);

    await act(async () => answer({ reattached: false, scrollback: '' }));
    await settle();
    expect(shell.calls.map((call) => call.name)).toEqual(['ensure_pty', 'resize_pty']);
    views[0].handlers.onResize(40, 120);
    await settle();
    expect(shell.callsOf('resize_pty').map((call) => call.args)).toEqual([
      { id: 'terminal-r1', rows: 24, cols: 80 },
      { id: 'terminal-r1', rows: 40, cols: 120 },
    ]);
  });

  it('should show the mark when the back end says the screen asks, and drop it on output', async () => {
    const { container } = renderNode(TerminalNode, terminal);
    await act(settle);
    const mark = () => container.querySelector('.terminal-status');
    expect(mark()?.className).toContain('idle');
    act(() => shell.emit('pty-attention', { id: 'terminal-r1', attention: true }));
    expect(mark()?.className).toContain('attention');
    expect(mark()?.textContent).toBe('!');
    act(() => shell.emit('pty-output', { id: 'terminal-r1', data: 'x' }));
    expect(mark()?.className).toContain('running');
  });
});
