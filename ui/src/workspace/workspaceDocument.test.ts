import { describe, expect, it } from 'vitest';
import {
  EMPTY_DOCUMENT_TEXT,
  readWorkspaceDocument,
  serializeDocument,
  toCanvasEdge,
  toCanvasNode,
  toEdgeRecord,
  toNodeRecord,
  type CanvasNode,
} from './workspaceDocument';
import type { NoteNodeData } from '../nodes/nodeData';

const note: NoteNodeData = { id: 'note-1', kind: 'note', label: 'nota-1', content: '# x' };

describe('the empty document', () => {
  it('should be written with its keys in order and 2-space indentation', () => {
    expect(EMPTY_DOCUMENT_TEXT).toBe(
      '{\n  "version": 1,\n  "nodes": [],\n  "edges": [],\n  "viewport": null,\n  "sidebarExpanded": true,\n  "sketchStrokes": []\n}',
    );
  });
});

describe('readWorkspaceDocument', () => {
  it.each([
    ['{"nodes":[]}', 'invalid'],
    ['{"edges":[]}', 'invalid'],
    ['[]', 'invalid'],
    ['{nope', 'unparsable'],
    ['', 'unparsable'],
  ])('should read %j as %s', (text, kind) => {
    expect(readWorkspaceDocument(text).kind).toBe(kind);
  });

  it('should default a missing viewport, sidebar state and strokes', () => {
    const reading = readWorkspaceDocument('{"nodes":[],"edges":[],"sketchStrokes":{}}');
    expect(reading).toEqual({
      kind: 'valid',
      state: { nodes: [], edges: [], viewport: null, sidebarExpanded: true, sketchStrokes: [] },
      kept: { nodes: [], edges: [] },
      notices: [],
    });
  });

  it('should keep a stored viewport, sidebar state and strokes', () => {
    const stroke = { points: [[1.5, 2]], color: '#0ea5a4', width: 4 };
    const reading = readWorkspaceDocument(
      JSON.stringify({ version: 1, nodes: [], edges: [], viewport: { x: 5, y: 6, zoom: 1.5 }, sidebarExpanded: false, sketchStrokes: [stroke] }),
    );
    expect(reading.kind === 'valid' && reading.state).toEqual({
      nodes: [],
      edges: [],
      viewport: { x: 5, y: 6, zoom: 1.5 },
      sidebarExpanded: false,
      sketchStrokes: [stroke],
    });
  });

});

describe('items the canvas cannot show', () => {
  const shown = { data: note, position: { x: 1, y: 2 }, size: { width: 280, height: 200 } };
  const other = { data: { ...note, id: 'note-2' }, position: { x: 5, y: 5 }, size: { width: 280, height: 200 } };
  const read = (nodes: unknown[], edges: unknown[] = []) => {
    const reading = readWorkspaceDocument(JSON.stringify({ version: 1, nodes, edges, viewport: null, sidebarExpanded: true, sketchStrokes: [] }));
    if (reading.kind !== 'valid') throw new Error('expected a valid document');
    return reading;
  };

  it.each<[string, unknown, string]>([
    ['a node without a position', { data: { ...note, id: 'note-9' }, size: { width: 1, height: 1 } }, 'node sem posição mantido no arquivo sem ser exibido: nodes[1] note-9'],
    ['a position that is not numbers', { data: { ...note, id: 'note-9' }, position: { x: '1', y: 2 } }, 'node sem posição mantido no arquivo sem ser exibido: nodes[1] note-9'],
    ['a kind the page does not know', { data: { id: 'widget-1', kind: 'widget', label: 'w' }, position: { x: 0, y: 0 } }, 'node de tipo desconhecido "widget" mantido no arquivo sem ser exibido: nodes[1] widget-1'],
    ['data without an id', { data: { kind: 'note' }, position: { x: 0, y: 0 } }, 'node ilegível mantido no arquivo sem ser exibido: nodes[1]'],
    ['a value that is not a record', 3, 'node ilegível mantido no arquivo sem ser exibido: nodes[1]'],
  ])('should keep %s off the canvas, say so, and write it back unchanged', (_name, item, notice) => {
    const reading = read([shown, item]);
    expect(reading.state.nodes).toEqual([shown]);
    expect(reading.notices).toEqual([notice]);
    const saved = JSON.parse(serializeDocument(reading.state, reading.kept));
    expect(saved.nodes).toEqual([shown, item]);
  });

  it('should keep the edges of a kept node with it while their other end is in the document', () => {
    const hidden = { data: { id: 'widget-1', kind: 'widget', label: 'w' }, position: { x: 0, y: 0 } };
    const toHidden = { id: 'e-note-1-widget-1', source: 'note-1', target: 'widget-1', sourceHandle: 'right', targetHandle: 'left' };
    const fromHidden = { id: 'e-widget-1-note-2', source: 'widget-1', target: 'note-2', sourceHandle: null, targetHandle: null };
    const between = { id: 'e-note-1-note-2', source: 'note-1', target: 'note-2', sourceHandle: null, targetHandle: null };
    const reading = read([shown, hidden, other], [toHidden, between, 'x', fromHidden]);
    expect(reading.state.edges).toEqual([between]);
    expect(reading.notices).toContain('aresta ilegível mantida no arquivo: edges[2]');

    expect(JSON.parse(serializeDocument(reading.state, reading.kept)).edges).toEqual([between, toHidden, 'x', fromHidden]);
    // note-2 was removed on the canvas: its edge to the kept node goes with it.
    const withoutOther = { ...reading.state, nodes: [shown], edges: [] };
    expect(JSON.parse(serializeDocument(withoutOther, reading.kept))).toMatchObject({ nodes: [shown, hidden], edges: [toHidden, 'x'] });
  });
});

describe('node conversions', () => {
  it('should default a record without size to 480 by 320', () => {
    const node = toCanvasNode(note, { x: 1, y: 2 });
    expect(node).toMatchObject({ id: 'note-1', type: 'note', data: note, width: 480, height: 320, position: { x: 1, y: 2 } });
  });

  it('should save the measured size first, then the set size, each dimension alone', () => {
    const node: CanvasNode = { ...toCanvasNode(note, { x: 1, y: 2 }, { width: 300, height: 200 }), measured: { width: 310 } };
    const record = toNodeRecord(node);
    expect(record).toEqual({ data: note, position: { x: 1, y: 2 }, size: { width: 310, height: 200 } });
    expect(Object.keys(record)).toEqual(['data', 'position', 'size']);
  });

  it('should round-trip a document through the canvas and back unchanged', () => {
    const text = JSON.stringify({
      version: 1,
      nodes: [{ data: { ...note, bgColor: null, custom: 1 }, position: { x: 10, y: 20 }, size: { width: 280, height: 200 } }],
      edges: [{ id: 'xy-edge__aright-bleft', source: 'a', target: 'b', sourceHandle: 'right', targetHandle: 'left' }],
      viewport: { x: 1, y: 2, zoom: 0.5 },
      sidebarExpanded: true,
      sketchStrokes: [],
    }, null, 2);
    const reading = readWorkspaceDocument(text);
    if (reading.kind !== 'valid') throw new Error('expected a valid document');
    const nodes = reading.state.nodes.map((r) => toNodeRecord(toCanvasNode(r.data, r.position, r.size)));
    const edges = reading.state.edges.map((r) => toEdgeRecord(toCanvasEdge(r)));
    expect(serializeDocument({ ...reading.state, nodes, edges })).toBe(text);
  });
});

describe('edge conversions', () => {
  it('should read old "out"/"in" handles as right/left and write them back so', () => {
    const edge = toCanvasEdge({ id: 'e', source: 'a', target: 'b', sourceHandle: 'out', targetHandle: 'in' });
    expect(edge).toMatchObject({ sourceHandle: 'right', targetHandle: 'left', animated: true });
    expect(toEdgeRecord(edge)).toEqual({ id: 'e', source: 'a', target: 'b', sourceHandle: 'right', targetHandle: 'left' });
  });

  it('should turn null handles into none and back into null', () => {
    const edge = toCanvasEdge({ id: 'e', source: 'a', target: 'b', sourceHandle: null, targetHandle: null });
    expect('sourceHandle' in edge).toBe(false);
    expect(toEdgeRecord(edge)).toEqual({ id: 'e', source: 'a', target: 'b', sourceHandle: null, targetHandle: null });
  });
});
