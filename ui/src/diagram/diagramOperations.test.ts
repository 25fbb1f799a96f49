import { describe, expect, it } from 'vitest';
import type { DiagramDocument } from './diagramDocument';
import {
  addDiagramArrow,
  addDiagramBox,
  moveDiagramBoxes,
  newBoxPosition,
  nextBoxId,
  removeDiagramArrow,
  removeDiagramBoxes,
  setArrowLabel,
  setBoxColor,
  setBoxShape,
  setBoxText,
} from './diagramOperations';

const sample = (): DiagramDocument => ({
  boxes: [
    { id: 'a', text: 'A', x: 100, y: 40 },
    { id: 'b', text: 'B', x: 300, y: 200, shape: 'ellipse' },
    { id: 'c', text: 'C' },
  ],
  arrows: [
    { from: 'a', to: 'b', label: 'sim' },
    { from: 'b', to: 'c' },
    { from: 'c', to: 'a' },
  ],
});

describe('nextBoxId', () => {
  it.each([
    [[], 'b1'],
    [['a', 'b'], 'b3'],
    [['b3', 'x'], 'b4'],
    [['b2', 'b3', 'b4'], 'b5'],
  ])('should give a free id for boxes %j', (ids, expected) => {
    expect(nextBoxId({ boxes: ids.map((id) => ({ id, text: id })), arrows: [] })).toBe(expected);
  });
});

describe('newBoxPosition', () => {
  it.each([
    ['no positioned box', [{ id: 'a', text: 'A' }], { x: 24, y: 24 }],
    ['boxes at (100, 40) and (300, 200)', [{ id: 'a', text: 'A', x: 100, y: 40 }, { id: 'b', text: 'B', x: 300, y: 200 }], { x: 24, y: 336 }],
    ['a box at x -50', [{ id: 'a', text: 'A', x: -50, y: 0 }], { x: -50, y: 136 }],
    ['a box above the origin', [{ id: 'a', text: 'A', x: 0, y: -300 }], { x: 0, y: 80 }],
  ])('should place a new box with %s', (_, boxes, expected) => {
    expect(newBoxPosition({ boxes, arrows: [] })).toEqual(expected);
  });
});

describe('addDiagramBox', () => {
  it('should append "Nova caixa" below the others, without colour or shape', () => {
    const document = sample();
    const { content, id } = addDiagramBox(document);
    expect(id).toBe('b4');
    expect(content.boxes[3]).toEqual({ id: 'b4', text: 'Nova caixa', x: 24, y: 336 });
    expect(content.arrows).toBe(document.arrows);
    expect(document.boxes).toHaveLength(3);
  });
});

describe('removeDiagramBoxes', () => {
  it('should drop the boxes and every arrow from or to them', () => {
    expect(removeDiagramBoxes(sample(), ['b'])).toEqual({
      boxes: [sample().boxes[0], sample().boxes[2]],
      arrows: [{ from: 'c', to: 'a' }],
    });
  });

  it('should leave only boxes and arrows', () => {
    expect(Object.keys(removeDiagramBoxes({ ...sample(), note: 1 } as unknown as DiagramDocument, []))).toEqual(['boxes', 'arrows']);
  });
});

describe('box setters', () => {
  it('should set the colour on the chosen boxes only, keys in stored order', () => {
    const result = setBoxColor(sample(), ['b', 'c'], '#ef4444');
    expect(result.boxes.map((box) => box.color)).toEqual([undefined, '#ef4444', '#ef4444']);
    expect(Object.keys(result.boxes[1])).toEqual(['id', 'text', 'x', 'y', 'color', 'shape']);
  });

  it('should set the shape and keep the other keys', () => {
    expect(setBoxShape(sample(), ['a'], 'diamond').boxes[0]).toEqual({ id: 'a', text: 'A', x: 100, y: 40, shape: 'diamond' });
  });

  it('should replace one box text', () => {
    const document = sample();
    expect(setBoxText(document, 'c', 'Novo').boxes.map((box) => box.text)).toEqual(['A', 'B', 'Novo']);
    expect(document.boxes[2].text).toBe('C');
  });
});

describe('moveDiagramBoxes', () => {
  it.each([
    ['a positioned box by whole units', 'a', 10, -5, { x: 110, y: 35 }],
    ['a box without position, rounding half up', 'c', 10.4, -2.5, { x: 10, y: -2 }],
    ['up on an exact half', 'c', 2.5, 0.5, { x: 3, y: 1 }],
    ['to 0, never -0', 'c', -0.4, -0.2, { x: 0, y: 0 }],
  ])('should move %s', (_, id, dx, dy, expected) => {
    const box = moveDiagramBoxes(sample(), [id], dx, dy).boxes.find((candidate) => candidate.id === id)!;
    expect({ x: box.x, y: box.y }).toEqual(expected);
    expect(Object.is(box.x, -0) || Object.is(box.y, -0)).toBe(false);
  });

  it('should move several boxes and leave the rest', () => {
    const result = moveDiagramBoxes(sample(), ['a', 'b'], 1, 1);
    expect(result.boxes.map((box) => [box.x, box.y])).toEqual([[101, 41], [301, 201], [undefined, undefined]]);
  });
});

describe('arrows', () => {
  it.each([
    ['an existing pair', 'a', 'b'],
    ['a box to itself', 'a', 'a'],
  ])('should return the very same document for %s', (_, from, to) => {
    const document = sample();
    expect(addDiagramArrow(document, from, to)).toBe(document);
  });

  it('should append a new arrow, the reverse of an existing one included', () => {
    expect(addDiagramArrow(sample(), 'b', 'a').arrows[3]).toEqual({ from: 'b', to: 'a' });
  });

  it('should remove the arrow at an index', () => {
    expect(removeDiagramArrow(sample(), 1).arrows).toEqual([{ from: 'a', to: 'b', label: 'sim' }, { from: 'c', to: 'a' }]);
  });

  it.each([
    ['a blank text removes the label', 0, '   ', { from: 'a', to: 'b' }],
    ['a text is trimmed', 1, '  talvez ', { from: 'b', to: 'c', label: 'talvez' }],
    ['a text replaces the label', 0, 'não', { from: 'a', to: 'b', label: 'não' }],
  ])('should label: %s', (_, index, text, expected) => {
    const arrow = setArrowLabel(sample(), index, text).arrows[index];
    expect(arrow).toEqual(expected);
    expect('label' in arrow).toBe('label' in expected);
  });

  it('should drop any other key of an arrow whose label is cleared', () => {
    const document = { boxes: [], arrows: [{ from: 'a', to: 'b', label: 'x', extra: 1 }] } as unknown as DiagramDocument;
    expect(setArrowLabel(document, 0, '').arrows[0]).toEqual({ from: 'a', to: 'b' });
  });
});
