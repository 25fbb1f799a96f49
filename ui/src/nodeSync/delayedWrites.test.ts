import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, settle, type FakeShell } from '../test/fakeShell';
import { NodeFileWriter } from '../canvas/nodeFiles';

describe('NodeFileWriter', () => {
  let fake: FakeShell;
  beforeEach(() => {
    vi.useFakeTimers();
    fake = installFakeShell();
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('should write once, 400 ms after the last of three keystrokes, with the whole text', () => {
    const writer = new NodeFileWriter();
    for (const text of ['a', 'ab', 'abc']) {
      writer.schedule('note', 'ws-a', 'n1', text);
      vi.advanceTimersByTime(100);
    }
    vi.advanceTimersByTime(299);
    expect(fake.callsOf('write_note')).toHaveLength(0);
    vi.advanceTimersByTime(1);
    expect(fake.callsOf('write_note').map((call) => call.args)).toEqual([{ workspaceId: 'ws-a', nodeId: 'n1', content: 'abc' }]);
  });

  it('should give two nodes edited within one pause their own writes', () => {
    const writer = new NodeFileWriter();
    writer.schedule('note', 'ws-a', 'n1', 'um');
    writer.schedule('html', 'ws-a', 'h1', '<p>dois</p>');
    writer.schedule('diagram', 'ws-a', 'd1', { boxes: [], arrows: [] });
    vi.advanceTimersByTime(400);
    expect(fake.files.get('notes/ws-a/n1.md')).toBe('um');
    expect(fake.files.get('html/ws-a/h1.html')).toBe('<p>dois</p>');
    expect(fake.files.get('diagrams/ws-a/d1.diagram.json')).toBe('{\n  "boxes": [],\n  "arrows": []\n}');
  });

  it('should send pending writes at once when flushed, with the workspace they were scheduled for', () => {
    const writer = new NodeFileWriter();
    writer.schedule('note', 'ws-a', 'n1', 'último');
    vi.advanceTimersByTime(100);
    writer.flushAll();
    expect(fake.files.get('notes/ws-a/n1.md')).toBe('último');
    vi.advanceTimersByTime(1000);
    expect(fake.callsOf('write_note')).toHaveLength(1);
  });

  it('should write nothing without a workspace and log a failed write', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const writer = new NodeFileWriter();
    writer.schedule('note', null, 'n1', 'x');
    fake.override('write_note', () => {
      throw 'falhou';
    });
    writer.writeNow('note', 'ws-a', 'n2', 'y');
    await settle();
    expect(fake.callsOf('write_note').map((call) => call.args?.nodeId)).toEqual(['n2']);
    expect(errors).toHaveBeenCalledWith('Erro write_note[n2]:', 'falhou');
  });
});
