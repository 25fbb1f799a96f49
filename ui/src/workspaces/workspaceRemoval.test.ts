import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, settle, type FakeShell } from '../test/fakeShell';
import { NodeFileWriter } from '../canvas/nodeFiles';
import { DocumentSaver, SAVE_DELAY_MS } from '../workspace/documentSaver';
import { emptyDocumentState } from '../workspace/workspaceDocument';
import { WorkspaceOperations } from './workspaceOperations';
import type { WorkspaceIndex } from './workspaceIndex';

const entry = (id: string) => ({ id, name: id, createdAt: 1, lastOpened: 1 });
const index = (...ids: string[]): WorkspaceIndex => ({ version: 1, activeId: ids[0], workspaces: ids.map(entry) });

const writesFor = (fake: FakeShell, workspaceId: string) =>
  fake.calls.filter((call) => call.name.startsWith('write_') && (call.args?.id === workspaceId || call.args?.workspaceId === workspaceId));

// The open screen's writers with an edit pending in each: the document and one note.
function openScreen(workspaceId: string) {
  const saver = new DocumentSaver(workspaceId);
  const writer = new NodeFileWriter();
  saver.save(emptyDocumentState());
  writer.schedule('note', workspaceId, 'note-1', 'editado');
  return {
    saver,
    writer,
    // What unmounting the screen does: the pending texts go out at once.
    unmount() {
      saver.save({ ...emptyDocumentState(), sidebarExpanded: false });
      saver.flush();
      writer.schedule('note', workspaceId, 'note-1', 'editado de novo');
      writer.flushAll();
    },
  };
}

describe('removing the open workspace', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('should write nothing for it once removal began: not the timers firing during the deletes, not the unmount flush', async () => {
    const fake = installFakeShell({ 'workspaces/ws-gone.json': '{}', 'notes/ws-gone/note-1.md': 'antigo' });
    const ops = new WorkspaceOperations(index('ws-gone', 'ws-kept'), () => {});
    const screen = openScreen('ws-gone');
    const other = openScreen('ws-kept');
    let closed: (count: number) => void = () => {};
    fake.override('close_workspace_ptys', () => new Promise((resolve) => (closed = resolve)));

    const removal = ops.remove('ws-gone');
    vi.advanceTimersByTime(SAVE_DELAY_MS);
    await settle();
    closed(0);
    await removal;
    screen.unmount();
    other.unmount();
    await settle();

    expect(writesFor(fake, 'ws-gone')).toEqual([]);
    expect(fake.files.has('workspaces/ws-gone.json')).toBe(false);
    expect(fake.files.has('notes/ws-gone/note-1.md')).toBe(false);
    expect(ops.index?.activeId).toBe('ws-kept');
    expect(writesFor(fake, 'ws-kept').map((call) => call.name).sort()).toEqual(['write_note', 'write_note', 'write_workspace', 'write_workspace']);
  });

  it('should keep writing for the last workspace, whose removal is refused', async () => {
    const fake = installFakeShell();
    const ops = new WorkspaceOperations(index('ws-only'), () => {});
    await ops.remove('ws-only');
    openScreen('ws-only');
    vi.advanceTimersByTime(SAVE_DELAY_MS);
    await settle();
    expect(writesFor(fake, 'ws-only').map((call) => call.name)).toEqual(['write_note', 'write_workspace']);
  });
});
