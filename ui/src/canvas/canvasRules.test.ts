import { describe, expect, it } from 'vitest';
import { makeNodeId } from './nodeIds';
import { acceptedLabel, countedLabel, isLabelTaken, nextFreeLabel, type LabeledNode } from './labels';
import { cascadePosition, placementRect, screenRectangle } from './placement';
import { addUserEdge, userEdgeId } from './edges';
import { appendOnTop } from './nodeOrder';
import { toCanvasNode } from '../workspace/workspaceDocument';
import type { NodeData } from '../nodes/nodeData';

const node = (id: string, kind: string, label: string): LabeledNode => ({ id, data: { kind, label } });

describe('makeNodeId', () => {
  it('should be the kind, the base-36 time and four random base-36 characters', () => {
    expect(makeNodeId('note', 1_700_000_000_000, 0.123456789)).toBe(`note-${(1_700_000_000_000).toString(36)}-${(0.123456789).toString(36).slice(2, 6)}`);
    expect(makeNodeId('terminal')).toMatch(/^terminal-[0-9a-z]+-[0-9a-z]{0,4}$/);
  });
});

describe('cascadePosition', () => {
  it.each([
    [0, { x: 80, y: 60 }],
    [1, { x: 120, y: 100 }],
    [7, { x: 360, y: 340 }],
    [8, { x: 80, y: 60 }],
  ])('should place count %i at %j', (count, position) => {
    expect(cascadePosition(count)).toEqual(position);
  });
});

describe('labels', () => {
  const nodes = [node('t1', 'terminal', 'term-1'), node('n1', 'note', ' Nota-1 '), node('d1', 'diagram', 'diagrama-1')];

  it.each([
    ['TERM-1', undefined, true],
    ['  nota-1', undefined, true],
    ['nota-1', 'n1', false],
    ['diagrama-1', undefined, false],
    ['   ', undefined, false],
  ])('should judge %j (leaving out %s) as taken: %s', (label, except, taken) => {
    expect(isLabelTaken(label, nodes, except)).toBe(taken);
  });

  it('should give the smallest free number, reusing a freed one', () => {
    expect(nextFreeLabel('nota', [])).toBe('nota-1');
    expect(nextFreeLabel('nota', [node('a', 'note', 'nota-1'), node('b', 'note', 'nota-2')])).toBe('nota-3');
    expect(nextFreeLabel('nota', [node('b', 'note', 'nota-2')])).toBe('nota-1');
  });

  it('should count text nodes, so a label can repeat after a removal', () => {
    expect(countedLabel('texto', 'text', [node('b', 'text', 'texto-2')])).toBe('texto-2');
  });

  it('should drop a label patch that is blank or taken by a terminal or note', () => {
    expect(acceptedLabel('TERM-1', nodes, 'n1')).toBeNull();
    expect(acceptedLabel('  ', nodes, 'n1')).toBeNull();
    expect(acceptedLabel('  nova ', nodes, 'n1')).toBe('nova');
    expect(acceptedLabel('diagrama-1', nodes, 'x')).toBe('diagrama-1');
  });
});

describe('placementRect', () => {
  const identity = (p: { x: number; y: number }) => p;
  const zoom2 = (p: { x: number; y: number }) => ({ x: p.x / 2, y: p.y / 2 });

  it('should treat a release 11 px right and down as a click with the default size', () => {
    expect(placementRect('terminal', { x: 100, y: 100 }, { x: 111, y: 111 }, identity)).toEqual({
      position: { x: 100, y: 100 },
      size: { width: 480, height: 320 },
    });
  });

  it('should treat 12 px in one direction as a drag raised to the minimum', () => {
    expect(placementRect('note', { x: 100, y: 100 }, { x: 112, y: 100 }, identity)).toEqual({
      position: { x: 100, y: 100 },
      size: { width: 160, height: 100 },
    });
  });

  it('should measure a drag in canvas units from the smaller corner', () => {
    expect(placementRect('text', { x: 400, y: 300 }, { x: 100, y: 100 }, identity)).toEqual({
      position: { x: 100, y: 100 },
      size: { width: 300, height: 200 },
    });
  });

  it('should halve a 100 px drag at zoom 2 and raise a terminal to 280 wide', () => {
    const rect = placementRect('terminal', { x: 0, y: 0 }, { x: 100, y: 600 }, zoom2);
    expect(rect.size).toEqual({ width: 280, height: 300 });
  });

  it('should draw the screen rectangle from the smaller coordinates', () => {
    expect(screenRectangle({ x: 50, y: 10 }, { x: 20, y: 40 })).toEqual({ left: 20, top: 10, width: 30, height: 30 });
  });
});

describe('user edges', () => {
  it('should name an edge after its ends and handles, an absent handle adding nothing', () => {
    expect(userEdgeId({ source: 'a', target: 'b', sourceHandle: 'right', targetHandle: 'left' })).toBe('xy-edge__aright-bleft');
    expect(userEdgeId({ source: 'a', target: 'b', sourceHandle: null })).toBe('xy-edge__a-b');
  });

  it('should add the same edge once, but the reverse as a second edge', () => {
    const connection = { source: 'a', target: 'b', sourceHandle: 'right', targetHandle: 'left' };
    const once = addUserEdge([], connection);
    expect(addUserEdge(once, connection)).toBe(once);
    const reverse = addUserEdge(once, { source: 'b', target: 'a', sourceHandle: 'left', targetHandle: 'right' });
    expect(reverse).toHaveLength(2);
    expect(once[0]).toMatchObject({ animated: true, id: 'xy-edge__aright-bleft' });
  });

  it('should count two absent handles as equal', () => {
    const once = addUserEdge([], { source: 'a', target: 'b' });
    expect(addUserEdge(once, { source: 'a', target: 'b', sourceHandle: null, targetHandle: null })).toBe(once);
  });
});

describe('appendOnTop', () => {
  const canvasNode = (id: string, selected?: boolean) => ({ ...toCanvasNode({ id, kind: 'note', label: id } as NodeData, { x: 0, y: 0 }), selected });

  it('should put the new node last and clear the selection that would raise another above it', () => {
    const plain = canvasNode('a');
    const nodes = [plain, canvasNode('b', true)];
    const next = appendOnTop(nodes, canvasNode('new'));
    expect(next.map((node) => [node.id, node.selected ?? false])).toEqual([['a', false], ['b', false], ['new', false]]);
    expect(next[0]).toBe(plain);
    expect(nodes[1].selected).toBe(true);
  });
});
