import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, type FakeShell } from '../test/fakeShell';
import { NODE_FILE_DELAY_MS, NodeFileWriter, flushNodeFiles } from './nodeFiles';

describe('flushNodeFiles', () => {
  let shell: FakeShell;

  beforeEach(() => {
    vi.useFakeTimers();
    shell = installFakeShell();
  });
  afterEach(() => vi.useRealTimers());

  it('should send every pending write of every writer at once and settle only once they are answered', async () => {
    const answers: Array<() => void> = [];
    shell.override('write_note', () => new Promise<null>((resolve) => answers.push(() => resolve(null))));
    const first = new NodeFileWriter();
    const second = new NodeFileWriter();
    first.schedule('note', 'ws-1', 'note-a', 'PERDIDO');
    second.schedule('note', 'ws-1', 'note-b', 'outra');
    second.cancel('note', 'note-b');
    let settled = false;
    void flushNodeFiles().then(() => (settled = true));
    expect(shell.callsOf('write_note').map((call) => call.args)).toEqual([{ workspaceId: 'ws-1', nodeId: 'note-a', content: 'PERDIDO' }]);
    await vi.advanceTimersByTimeAsync(NODE_FILE_DELAY_MS);
    expect(shell.callsOf('write_note')).toHaveLength(1);
    expect(settled).toBe(false);
    answers.forEach((answer) => answer());
    await vi.waitFor(() => expect(settled).toBe(true));
    await flushNodeFiles();
    expect(shell.callsOf('write_note')).toHaveLength(1);
  });
});
