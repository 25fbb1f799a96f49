// Positions for the boxes that have none: layers along the arrows, rows below any positioned boxes.
import {
  BOX_HEIGHT,
  BOX_WIDTH,
  DEFAULT_BOX_COLOR,
  DEFAULT_BOX_SHAPE,
  LAYER_GAP_X,
  LAYER_GAP_Y,
  MARGIN,
  isPositioned,
  orderedBox,
  type BoxShape,
  type DiagramBox,
  type DiagramDocument,
} from './diagramDocument';

export interface LaidOutBox {
  id: string;
  text: string;
  x: number;
  y: number;
  color: string;
  shape: BoxShape;
}

export interface DiagramLayout {
  boxes: LaidOutBox[];
  width: number;
  height: number;
}

const EMPTY_SIZE = 2 * MARGIN;

const laidOut = (box: DiagramBox, x: number, y: number): LaidOutBox => ({
  id: box.id,
  text: box.text,
  x,
  y,
  color: box.color ?? DEFAULT_BOX_COLOR,
  shape: box.shape ?? DEFAULT_BOX_SHAPE,
});

/** Layer of every unpositioned box: a walk from the roots in which each box is expanded once. */
function assignLayers(unpositioned: DiagramBox[], document: DiagramDocument): Map<string, number> {
  const ids = new Set(unpositioned.map((box) => box.id));
  const incoming = new Map<string, number>();
  const successors = new Map<string, string[]>();
  for (const box of unpositioned) {
    incoming.set(box.id, 0);
    successors.set(box.id, []);
  }
  for (const arrow of document.arrows) {
    if (!ids.has(arrow.from) || !ids.has(arrow.to)) continue;
    incoming.set(arrow.to, incoming.get(arrow.to)! + 1);
    successors.get(arrow.from)!.push(arrow.to);
  }
  let roots = unpositioned.filter((box) => incoming.get(box.id) === 0).map((box) => box.id);
  if (roots.length === 0) roots = [unpositioned[0].id];

  const layers = new Map<string, number>();
  const queued = new Set<string>(roots);
  const queue = [...roots];
  for (const root of roots) layers.set(root, 0);
  for (let head = 0; head < queue.length; head += 1) {
    const current = queue[head];
    const candidate = layers.get(current)! + 1;
    for (const next of successors.get(current)!) {
      const known = layers.get(next);
      if (known === undefined || candidate > known) layers.set(next, candidate);
      if (!queued.has(next)) {
        queued.add(next);
        queue.push(next);
      }
    }
  }
  for (const box of unpositioned) if (!layers.has(box.id)) layers.set(box.id, 0);
  return layers;
}

/** Every box with a position: positioned ones as they are, then the others layer by layer. */
export function layoutDiagram(document: DiagramDocument): DiagramLayout {
  if (document.boxes.length === 0) return { boxes: [], width: EMPTY_SIZE, height: EMPTY_SIZE };
  const positioned = document.boxes.filter(isPositioned);
  const unpositioned = document.boxes.filter((box) => !isPositioned(box));
  const boxes: LaidOutBox[] = positioned.map((box) => laidOut(box, box.x, box.y));

  if (unpositioned.length > 0) {
    const layers = assignLayers(unpositioned, document);
    const groups = new Map<number, DiagramBox[]>();
    for (const box of unpositioned) {
      const layer = layers.get(box.id)!;
      const group = groups.get(layer);
      if (group) group.push(box);
      else groups.set(layer, [box]);
    }
    const baseLine = positioned.length > 0 ? Math.max(0, ...positioned.map((box) => box.y + BOX_HEIGHT)) + LAYER_GAP_Y : MARGIN;
    const ranked = [...groups.keys()].sort((a, b) => a - b);
    ranked.forEach((layer, rank) => {
      groups.get(layer)!.forEach((box, column) => {
        boxes.push(laidOut(box, MARGIN + column * (BOX_WIDTH + LAYER_GAP_X), baseLine + rank * (BOX_HEIGHT + LAYER_GAP_Y)));
      });
    });
  }

  const width = Math.max(0, ...boxes.map((box) => box.x + BOX_WIDTH)) + MARGIN;
  const height = Math.max(0, ...boxes.map((box) => box.y + BOX_HEIGHT)) + MARGIN;
  return { boxes, width, height };
}

/** True when some box lacks a finite x or y. */
export function diagramNeedsLayout(document: DiagramDocument): boolean {
  return document.boxes.some((box) => !isPositioned(box));
}

/** The document with the laid-out x and y written into every box; other keys stay. */
export function applyDiagramLayout(document: DiagramDocument): DiagramDocument {
  const positions = new Map<string, LaidOutBox>();
  for (const box of layoutDiagram(document).boxes) if (!positions.has(box.id)) positions.set(box.id, box);
  const boxes = document.boxes.map((box) => {
    const position = positions.get(box.id);
    return position ? orderedBox({ ...box, x: position.x, y: position.y }) : box;
  });
  return { boxes, arrows: document.arrows };
}
