import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, settle } from '../test/fakeShell';
import { DocumentSaver, SAVE_DELAY_MS } from './documentSaver';
import { loadWorkspace } from './loadWorkspace';
import { emptyDocumentState, serializeDocument } from './workspaceDocument';

const state = (zoom: number) => ({ ...emptyDocumentState(), viewport: { x: 0, y: 0, zoom } });

describe('DocumentSaver', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('should write only the newest state once the changes are quiet for 500 ms', async () => {
    const fake = installFakeShell();
    const saver = new DocumentSaver('ws-a');
    saver.save(state(1));
    vi.advanceTimersByTime(SAVE_DELAY_MS - 1);
    saver.save(state(2));
    vi.advanceTimersByTime(SAVE_DELAY_MS - 1);
    await settle();
    expect(fake.callsOf('write_workspace')).toHaveLength(0);
    vi.advanceTimersByTime(1);
    await settle();
    expect(fake.callsOf('write_workspace').map((c) => c.args)).toEqual([{ id: 'ws-a', content: serializeDocument(state(2)) }]);
  });

  it('should write a pending state at once on flush and nothing after', async () => {
    const fake = installFakeShell();
    const saver = new DocumentSaver('ws-a');
    saver.save(state(1));
    vi.advanceTimersByTime(200);
    saver.flush();
    await settle();
    expect(fake.callsOf('write_workspace')).toHaveLength(1);
    vi.advanceTimersByTime(SAVE_DELAY_MS);
    saver.flush();
    await settle();
    expect(fake.callsOf('write_workspace')).toHaveLength(1);
  });

  it('should log a failed write with its own text', async () => {
    const fake = installFakeShell();
    fake.override('write_workspace', () => {
      throw 'disco cheio';
    });
    const saver = new DocumentSaver('ws-a');
    saver.save(state(1));
    saver.flush();
    await settle();
    expect(console.error).toHaveBeenCalledWith('[useWorkspace:ws-a] falha ao salvar (flush):', 'disco cheio');
  });

  it('should refuse to write over a file that could be neither used nor preserved, and say so at once', async () => {
    const fake = installFakeShell();
    const heard: boolean[] = [];
    const saver = new DocumentSaver('ws-a', undefined, (saving) => heard.push(saving));
    saver.guard(Promise.resolve(false));
    await settle();
    expect(heard).toEqual([false]);
    saver.save(state(1));
    saver.flush();
    await settle();
    expect(fake.callsOf('write_workspace')).toHaveLength(0);
  });

  it('should tell after each write whether the workspace is being saved', async () => {
    const fake = installFakeShell();
    const heard: boolean[] = [];
    const saver = new DocumentSaver('ws-a', undefined, (saving) => heard.push(saving));
    const outcomes = ['Falha ao escrever workspace ws-a: No space left on device', null];
    fake.override('write_workspace', () => {
      const failure = outcomes.shift();
      if (failure) throw failure;
    });
    for (const zoom of [1, 2]) {
      saver.save(state(zoom));
      saver.flush();
      await settle();
    }
    expect(heard).toEqual([false, true]);
  });
});

describe('loadWorkspace', () => {
  beforeEach(() => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(console, 'info').mockImplementation(() => {});
  });
  afterEach(() => vi.restoreAllMocks());

  it('should open a missing file empty and allow saving', async () => {
    installFakeShell();
    const loaded = await loadWorkspace('ws-a');
    expect(loaded.state).toEqual(emptyDocumentState());
    expect(await loaded.writable).toBe(true);
    expect(console.info).toHaveBeenCalledWith('[useWorkspace:ws-a] sem arquivo, usando default');
  });

  it.each([
    ['{"nodes":[]}', 'warn', '[useWorkspace:ws-a] formato inválido, default'],
    ['{broken', 'error', '[useWorkspace:ws-a] JSON inválido, default:'],
  ])('should open %j empty and keep a copy of it before any save', async (text, level, line) => {
    const fake = installFakeShell({ 'workspaces/ws-a.json': text });
    const loaded = await loadWorkspace('ws-a');
    expect(loaded.state).toEqual(emptyDocumentState());
    expect(await loaded.writable).toBe(true);
    const copies = [...fake.files.keys()].filter((key) => key.startsWith('workspaces/ws-a.json.invalid-'));
    expect(copies.map((key) => fake.files.get(key))).toEqual([text]);
    expect((console as unknown as Record<string, { mock: { calls: unknown[][] } }>)[level].mock.calls[0][0]).toBe(line);
  });

  it('should refuse saving when the copy cannot be kept', async () => {
    const fake = installFakeShell({ 'workspaces/ws-a.json': '{broken' });
    fake.override('write_agent_file', () => {
      throw 'negado';
    });
    expect(await (await loadWorkspace('ws-a')).writable).toBe(false);
  });

  it('should open empty and go on saving when the read fails (the store keeps that file beside it)', async () => {
    const fake = installFakeShell();
    fake.override('read_workspace', () => {
      throw 'Falha ao ler workspace ws-a: stream did not contain valid UTF-8';
    });
    const loaded = await loadWorkspace('ws-a');
    expect(loaded.state).toEqual(emptyDocumentState());
    expect(await loaded.writable).toBe(true);
    expect(console.error).toHaveBeenCalledWith(
      '[useWorkspace:ws-a] falha ao ler:',
      'Falha ao ler workspace ws-a: stream did not contain valid UTF-8',
    );
  });
});
