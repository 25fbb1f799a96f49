// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render } from '@testing-library/react';
import { useRef, useState } from 'react';
import { installFakeShell, settle, type FakeShell } from '../test/fakeShell';
import { NodeFileWriter, NODE_FILE_DELAY_MS } from '../canvas/nodeFiles';
import type { DiagramDocument, NodeData } from '../nodes/nodeData';
import { toCanvasNode, type CanvasNode } from '../workspace/workspaceDocument';
import { useNodeFileSync } from './useNodeFileSync';

const WS = 'ws-a';
const FILE = `notes/${WS}/note-1.md`;
const stored: NodeData[] = [{ id: 'note-1', kind: 'note', label: 'nota-1', content: 'antigo' }];
const normalize = (raw: unknown) => raw as DiagramDocument;

interface Seen {
  nodes: CanvasNode[];
  /** Types into the note, as its editor's update does through `onUpdate`. */
  edit(text: string): void;
}

// The note's element on the canvas, with a field standing in for its editor.
function Screen({ seen }: { seen: Seen }) {
  const [nodes, setNodes] = useState(() => stored.map((data) => toCanvasNode(data, { x: 0, y: 0 })));
  const fileWriter = useRef(new NodeFileWriter()).current;
  useNodeFileSync({ workspaceId: WS, storedNodes: stored, setNodes, normalize, fileWriter });
  seen.nodes = nodes;
  seen.edit = (text) => {
    setNodes((current) => current.map((node) => ({ ...node, data: { ...node.data, content: text } })));
    fileWriter.schedule('note', WS, 'note-1', text);
  };
  return (
    <div className="react-flow__node" data-id="note-1">
      <textarea aria-label="editor" />
    </div>
  );
}

describe('an outside edit while the note has an unsent write', () => {
  let fake: FakeShell;
  beforeEach(() => {
    vi.useFakeTimers();
    fake = installFakeShell({ [FILE]: 'antigo' });
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it.each([
    ['without the focus the file wins and the write is cancelled', false, 'do agente', []],
    ['with the focus in its editor the typed text is written over it', true, 'digitado', ['digitado']],
  ])('%s', async (_name, focused, expected, written) => {
    const seen = {} as Seen;
    const { getByLabelText } = render(<Screen seen={seen} />);
    await act(() => settle());
    if (focused) getByLabelText('editor').focus();
    act(() => seen.edit('digitado'));
    vi.advanceTimersByTime(NODE_FILE_DELAY_MS / 2);

    // The agent writes the file; the folder watcher reports it.
    fake.files.set(FILE, 'do agente');
    await act(async () => {
      fake.emit('note-changed', { workspace_id: WS, node_id: 'note-1', content: 'do agente' });
      await settle();
    });
    vi.advanceTimersByTime(NODE_FILE_DELAY_MS);
    await settle();

    expect(fake.callsOf('write_note').map((call) => call.args?.content)).toEqual(written);
    expect(fake.files.get(FILE)).toBe(expected);
    expect(seen.nodes[0].data.content).toBe(expected);
  });
});
