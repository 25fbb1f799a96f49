import { describe, expect, it } from 'vitest';
import { applyDiagramLayout, diagramNeedsLayout, layoutDiagram } from './diagramLayout';
import type { DiagramDocument } from './diagramDocument';

const diagram = (ids: string[], arrows: Array<[string, string]>, positions: Record<string, [number, number]> = {}): DiagramDocument => ({
  boxes: ids.map((id) => (positions[id] ? { id, text: id.toUpperCase(), x: positions[id][0], y: positions[id][1] } : { id, text: id.toUpperCase() })),
  arrows: arrows.map(([from, to]) => ({ from, to })),
});

const positionsOf = (document: DiagramDocument) =>
  Object.fromEntries(layoutDiagram(document).boxes.map((box) => [box.id, [box.x, box.y]]));

describe('layoutDiagram', () => {
  it('should give an empty drawing of 48 by 48 without boxes', () => {
    expect(layoutDiagram({ boxes: [], arrows: [] })).toEqual({ boxes: [], width: 48, height: 48 });
  });

  it('should stack a chain in one column', () => {
    const layout = layoutDiagram(diagram(['a', 'b', 'c'], [['a', 'b'], ['b', 'c']]));
    expect(layout.boxes.map(({ id, x, y }) => [id, x, y])).toEqual([
      ['a', 24, 24],
      ['b', 24, 160],
      ['c', 24, 296],
    ]);
    expect([layout.width, layout.height]).toEqual([198, 376]);
  });

  it.each([
    ['a diamond of arrows', ['a', 'b', 'c', 'd'], [['a', 'b'], ['a', 'c'], ['b', 'd'], ['c', 'd']], { a: [24, 24], b: [24, 160], c: [230, 160], d: [24, 296] }],
    // b is raised to layer 2 after it was expanded, so c stays in layer 2 beside it.
    ['a box raised after its expansion', ['a', 'b', 'c', 'd'], [['a', 'b'], ['b', 'c'], ['a', 'd'], ['d', 'b']], { a: [24, 24], d: [24, 160], b: [24, 296], c: [230, 296] }],
    // Every box has an incoming arrow: a is the root, b takes layer 1 and raises a to 2; layer 0 is left empty and takes no row.
    ['a cycle of two', ['a', 'b'], [['a', 'b'], ['b', 'a']], { b: [24, 24], a: [24, 160] }],
    ['unconnected boxes in one row', ['a', 'b', 'c'], [], { a: [24, 24], b: [230, 24], c: [436, 24] }],
    ['a cycle unreachable from the roots in layer 0', ['a', 'x', 'y'], [['x', 'y'], ['y', 'x']], { a: [24, 24], x: [230, 24], y: [436, 24] }],
    ['a shortcut arrow below the longer path', ['a', 'b', 'c'], [['a', 'c'], ['b', 'c'], ['a', 'b']], { a: [24, 24], b: [24, 160], c: [24, 296] }],
  ] as Array<[string, string[], Array<[string, string]>, Record<string, [number, number]>]>)('should lay out %s', (_, ids, arrows, expected) => {
    expect(positionsOf(diagram(ids, arrows))).toEqual(expected);
  });

  it('should keep positioned boxes first and place the others below them', () => {
    const layout = layoutDiagram(diagram(['a', 'p', 'b'], [['a', 'b'], ['p', 'a']], { p: [300, 100] }));
    expect(layout.boxes.map(({ id, x, y }) => [id, x, y])).toEqual([
      ['p', 300, 100],
      ['a', 24, 236],
      ['b', 24, 372],
    ]);
    expect([layout.width, layout.height]).toEqual([474, 452]);
  });

  it('should take 0 as the lowest edge when positioned boxes lie above the origin', () => {
    expect(positionsOf(diagram(['p', 'a'], [], { p: [0, -200] })).a).toEqual([24, 80]);
  });

  it('should give every box its colour and shape, defaults included', () => {
    const layout = layoutDiagram({ boxes: [{ id: 'a', text: 'A' }, { id: 'b', text: 'B', color: '#fff', shape: 'diamond' }], arrows: [] });
    expect(layout.boxes).toEqual([
      { id: 'a', text: 'A', x: 24, y: 24, color: '#0ea5a4', shape: 'rounded' },
      { id: 'b', text: 'B', x: 230, y: 24, color: '#fff', shape: 'diamond' },
    ]);
  });
});

describe('applyDiagramLayout', () => {
  it('should write the positions into the boxes and keep their other keys in order', () => {
    const document: DiagramDocument = { boxes: [{ id: 'a', text: 'A', color: '#fff', shape: 'rect' }, { id: 'b', text: 'B', x: 400, y: 10 }], arrows: [{ from: 'a', to: 'b', label: 'l' }] };
    const result = applyDiagramLayout(document);
    expect(result).toEqual({ boxes: [{ id: 'a', text: 'A', x: 24, y: 146, color: '#fff', shape: 'rect' }, { id: 'b', text: 'B', x: 400, y: 10 }], arrows: document.arrows });
    expect(Object.keys(result.boxes[0])).toEqual(['id', 'text', 'x', 'y', 'color', 'shape']);
    expect(document.boxes[0]).toEqual({ id: 'a', text: 'A', color: '#fff', shape: 'rect' });
  });

  it('should leave only boxes and arrows', () => {
    expect(Object.keys(applyDiagramLayout({ boxes: [], arrows: [], extra: 1 } as unknown as DiagramDocument))).toEqual(['boxes', 'arrows']);
  });
});

describe('diagramNeedsLayout', () => {
  it.each([
    [diagram([], []), false],
    [diagram(['a'], [], { a: [1, 2] }), false],
    [diagram(['a', 'b'], [], { a: [1, 2] }), true],
    [{ boxes: [{ id: 'a', text: 'A', x: 1, y: NaN }], arrows: [] }, true],
  ])('should tell whether a box lacks a position (%#)', (document, expected) => {
    expect(diagramNeedsLayout(document)).toBe(expected);
  });
});
