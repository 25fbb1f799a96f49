import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, settle, type FakeShell } from '../test/fakeShell';
import { bindTerminalSession, writePty, type SessionTarget, type TerminalSessionBinding } from './terminalBinding';

/** Records what reaches it in order; the page's own text marked as printed. */
class RecordingView {
  written: string[] = [];
  rows = 30;
  cols = 100;
  write(data: string) {
    this.written.push(data);
  }
  print(text: string) {
    this.written.push(`printed:${text}`);
  }
  replay(text: string) {
    this.written.push(`replayed:${text}`);
  }
}

const target: SessionTarget = { id: 'terminal-a', workspaceId: 'ws-1', cwd: '/tmp', command: 'claude', sessionId: 'S' };

describe('bindTerminalSession', () => {
  let shell: FakeShell;
  let view: RecordingView;
  let output: string[];

  beforeEach(() => {
    shell = installFakeShell();
    view = new RecordingView();
    output = [];
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
  });
  afterEach(() => vi.restoreAllMocks());

  it('should listen first, then ensure the session, show its scrollback and send the size', async () => {
    shell.override('ensure_pty', () => ({ reattached: true, scrollback: 'old output' }));
    bindTerminalSession(view, target, (data) => output.push(data));
    await settle();
    expect(shell.calls.map((call) => call.name)).toEqual(['ensure_pty', 'resize_pty']);
    expect(shell.callsOf('ensure_pty')[0].args).toEqual({ id: 'terminal-a', workspaceId: 'ws-1', cwd: '/tmp', command: 'claude', sessionId: 'S' });
    expect(shell.callsOf('resize_pty')[0].args).toEqual({ id: 'terminal-a', rows: 30, cols: 100 });
    shell.emit('pty-output', { id: 'terminal-a', data: 'new' });
    shell.emit('pty-output', { id: 'terminal-b', data: 'not mine' });
    expect(view.written).toEqual(['replayed:old output', 'new']);
    expect(output).toEqual(['new']);
    // The view owes what it was given; a terminal nobody shows is taken in at once.
    expect(shell.acknowledged.get('terminal-a')).toBeUndefined();
    expect(shell.acknowledged.get('terminal-b')).toBe(8);
  });

  it('should show output that came before the answer after the scrollback, in order', async () => {
    let answer: (value: unknown) => void = () => undefined;
    shell.override('ensure_pty', () => new Promise((resolve) => (answer = resolve)));
    bindTerminalSession(view, target, (data) => output.push(data));
    await settle();
    shell.emit('pty-output', { id: 'terminal-a', data: 'early-1 ' });
    shell.emit('pty-output', { id: 'terminal-a', data: 'early-2' });
    expect(view.written).toEqual([]);
    answer({ reattached: true, scrollback: 'history ' });
    await settle();
    shell.emit('pty-output', { id: 'terminal-a', data: ' late' });
    expect(view.written).toEqual(['replayed:history ', 'early-1 ', 'early-2', ' late']);
    expect(output).toEqual(['early-1 ', 'early-2', ' late']);
  });

  it.each([
    { name: 'the start failed', end: (fail: (error: unknown) => void) => fail('Falha ao abrir PTY: x') },
    { name: 'the binding was undone first', end: (_fail: unknown, binding: TerminalSessionBinding) => binding.unbind() },
  ])('should take in the output that came before the answer when $name', async ({ end }) => {
    let fail: (error: unknown) => void = () => undefined;
    shell.override('ensure_pty', () => new Promise((_resolve, reject) => (fail = reject)));
    const binding = bindTerminalSession(view, target, () => undefined);
    await settle();
    shell.emit('pty-output', { id: 'terminal-a', data: 'never shown' });
    end(fail, binding);
    await settle();
    expect(view.written.filter((text) => !text.startsWith('printed:'))).toEqual([]);
    expect(shell.acknowledged.get('terminal-a')).toBe(11);
  });

  it('should pass on the back end\'s attention verdict for its own terminal only, while bound', async () => {
    shell.override('ensure_pty', () => ({ reattached: true, scrollback: '' }));
    const asked: string[] = [];
    const binding = bindTerminalSession(view, target, () => undefined, () => asked.push('asks'));
    await settle();
    shell.emit('pty-attention', { id: 'terminal-b', attention: true });
    shell.emit('pty-attention', { id: 'terminal-a', attention: false });
    expect(asked).toEqual([]);
    shell.emit('pty-attention', { id: 'terminal-a', attention: true });
    expect(asked).toEqual(['asks']);
    binding.unbind();
    shell.emit('pty-attention', { id: 'terminal-a', attention: true });
    expect(asked).toEqual(['asks']);
  });

  it('should write nothing for an empty scrollback of a new session', async () => {
    shell.override('ensure_pty', () => ({ reattached: false, scrollback: '' }));
    bindTerminalSession(view, target, () => undefined);
    await settle();
    expect(view.written).toEqual([]);
  });

  it('should print the start failure in the view and send no resize, then or later', async () => {
    shell.override('ensure_pty', () => {
      throw 'Falha ao iniciar o shell: sem permissão';
    });
    const binding = bindTerminalSession(view, target, () => undefined);
    await settle();
    binding.resize(40, 120);
    await settle();
    expect(view.written).toEqual(['printed:\r\n[erro ao iniciar shell terminal-a: Falha ao iniciar o shell: sem permissão]\r\n\r\n']);
    expect(shell.callsOf('resize_pty')).toEqual([]);
  });

  it('should stop taking output once undone, even when undone before listening started', async () => {
    shell.override('ensure_pty', () => ({ reattached: false, scrollback: '' }));
    const binding = bindTerminalSession(view, target, (data) => output.push(data));
    binding.unbind();
    await settle();
    shell.emit('pty-output', { id: 'terminal-a', data: 'late' });
    expect(view.written).toEqual([]);
    expect(shell.callsOf('ensure_pty')).toEqual([]);
  });

  it('should ignore an ensure_pty answer that arrives after the undo, and resize nothing', async () => {
    let answer: (value: unknown) => void = () => undefined;
    shell.override('ensure_pty', () => new Promise((resolve) => (answer = resolve)));
    const binding = bindTerminalSession(view, target, () => undefined);
    await settle();
    binding.unbind();
    answer({ reattached: true, scrollback: 'stale' });
    await settle();
    binding.resize(40, 120);
    await settle();
    expect(view.written).toEqual([]);
    expect(shell.callsOf('resize_pty')).toEqual([]);
  });
});

describe('writePty', () => {
  it('should send pieces in order without waiting and log a failure with the id', async () => {
    const shell = installFakeShell();
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    shell.override('write_pty', (args) => {
      if (args.data === 'b') throw "Terminal 'x' não encontrado";
      return null;
    });
    writePty('x', 'a');
    writePty('x', 'b');
    await settle();
    expect(shell.callsOf('write_pty').map((call) => call.args?.data)).toEqual(['a', 'b']);
    expect(logged).toHaveBeenCalledWith('Erro write_pty[x]:', "Terminal 'x' não encontrado");
    logged.mockRestore();
  });
});
