// The editing operations on a diagram; each returns a new document and never changes its argument.
import {
  BOX_HEIGHT,
  LAYER_GAP_Y,
  MARGIN,
  isFiniteNumber,
  isPositioned,
  orderedBox,
  type BoxShape,
  type DiagramArrow,
  type DiagramBox,
  type DiagramDocument,
} from './diagramDocument';

export const NEW_BOX_TEXT = 'Nova caixa';

/** "b" followed by the number of boxes plus one, counting on while that id is taken. */
export function nextBoxId(document: DiagramDocument): string {
  const taken = new Set(document.boxes.map((box) => box.id));
  let n = document.boxes.length + 1;
  while (taken.has(`b${n}`)) n += 1;
  return `b${n}`;
}

/** Below the lowest positioned box, at the left margin or further left when a box lies there. */
export function newBoxPosition(document: DiagramDocument): { x: number; y: number } {
  const positioned = document.boxes.filter(isPositioned);
  if (positioned.length === 0) return { x: MARGIN, y: MARGIN };
  return {
    x: Math.min(MARGIN, ...positioned.map((box) => box.x)),
    y: Math.max(0, ...positioned.map((box) => box.y + BOX_HEIGHT)) + LAYER_GAP_Y,
  };
}

export function addDiagramBox(document: DiagramDocument): { content: DiagramDocument; id: string } {
  const id = nextBoxId(document);
  const { x, y } = newBoxPosition(document);
  return { content: { boxes: [...document.boxes, { id, text: NEW_BOX_TEXT, x, y }], arrows: document.arrows }, id };
}

/** Drops the boxes and every arrow from or to them. */
export function removeDiagramBoxes(document: DiagramDocument, ids: string[]): DiagramDocument {
  const gone = new Set(ids);
  return {
    boxes: document.boxes.filter((box) => !gone.has(box.id)),
    arrows: document.arrows.filter((arrow) => !gone.has(arrow.from) && !gone.has(arrow.to)),
  };
}

function updateBoxes(document: DiagramDocument, ids: string[], change: (box: DiagramBox) => DiagramBox): DiagramDocument {
  const chosen = new Set(ids);
  return { boxes: document.boxes.map((box) => (chosen.has(box.id) ? orderedBox(change(box)) : box)), arrows: document.arrows };
}

export const setBoxColor = (document: DiagramDocument, ids: string[], color: string): DiagramDocument =>
  updateBoxes(document, ids, (box) => ({ ...box, color }));

export const setBoxShape = (document: DiagramDocument, ids: string[], shape: BoxShape): DiagramDocument =>
  updateBoxes(document, ids, (box) => ({ ...box, shape }));

export const setBoxText = (document: DiagramDocument, id: string, text: string): DiagramDocument =>
  updateBoxes(document, [id], (box) => ({ ...box, text }));

// Math.round takes an exact .5 upwards (-2.5 gives -2); "|| 0" keeps -0 out of the file.
const roundedSum = (value: unknown, delta: number) => Math.round((isFiniteNumber(value) ? value : 0) + delta) || 0;

/** Moves the boxes by (dx, dy), landing on whole units; a missing coordinate counts as 0. */
export const moveDiagramBoxes = (document: DiagramDocument, ids: string[], dx: number, dy: number): DiagramDocument =>
  updateBoxes(document, ids, (box) => ({ ...box, x: roundedSum(box.x, dx), y: roundedSum(box.y, dy) }));

/** Appends the arrow; the same document when it would join a box to itself or repeat a pair. */
export function addDiagramArrow(document: DiagramDocument, from: string, to: string): DiagramDocument {
  if (from === to || document.arrows.some((arrow) => arrow.from === from && arrow.to === to)) return document;
  return { boxes: document.boxes, arrows: [...document.arrows, { from, to }] };
}

export const removeDiagramArrow = (document: DiagramDocument, index: number): DiagramDocument => ({
  boxes: document.boxes,
  arrows: document.arrows.filter((_, position) => position !== index),
});

/** Sets the trimmed label, or leaves only the two ends when the text is blank. */
export function setArrowLabel(document: DiagramDocument, index: number, text: string): DiagramDocument {
  const label = text.trim();
  const arrows = document.arrows.map((arrow, position): DiagramArrow => {
    if (position !== index) return arrow;
    if (label === '') return { from: arrow.from, to: arrow.to };
    return { ...arrow, label };
  });
  return { boxes: document.boxes, arrows };
}
