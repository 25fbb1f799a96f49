// The diagram format: boxes and arrows, its geometry constants and the canonical key order of a box.
import type { DiagramArrow, DiagramBox, DiagramDocument } from '../nodes/nodeData';

export type { DiagramArrow, DiagramBox, DiagramDocument } from '../nodes/nodeData';
export { defaultDiagramDocument } from '../nodes/nodeData';

export type BoxShape = NonNullable<DiagramBox['shape']>;

export const BOX_WIDTH = 150;
export const BOX_HEIGHT = 56;
export const LAYER_GAP_X = 56;
export const LAYER_GAP_Y = 80;
export const MARGIN = 24;

export const DEFAULT_BOX_COLOR = '#0ea5a4';
export const DEFAULT_BOX_SHAPE: BoxShape = 'rounded';
export const BOX_SHAPES: BoxShape[] = ['rounded', 'rect', 'ellipse', 'diamond'];
export const BOX_COLORS = ['#0ea5a4', '#3b82f6', '#8b5cf6', '#22c55e', '#ef4444', '#f59e0b', '#ec4899', '#94a3b8'];

export const isFiniteNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

/** True when the box carries a usable position. */
export function isPositioned(box: DiagramBox): box is DiagramBox & { x: number; y: number } {
  return isFiniteNumber(box.x) && isFiniteNumber(box.y);
}

const BOX_KEY_ORDER = ['id', 'text', 'x', 'y', 'color', 'shape'];

/** Rebuilds a box with its keys in the stored order (id, text, x, y, color, shape, then any others). */
export function orderedBox(box: DiagramBox): DiagramBox {
  const source = box as unknown as Record<string, unknown>;
  const result: Record<string, unknown> = {};
  for (const key of BOX_KEY_ORDER) if (source[key] !== undefined) result[key] = source[key];
  for (const key of Object.keys(source)) if (!BOX_KEY_ORDER.includes(key)) result[key] = source[key];
  return result as unknown as DiagramBox;
}

/** A document made of just these two lists. */
export const diagramOf = (boxes: DiagramBox[], arrows: DiagramArrow[]): DiagramDocument => ({ boxes, arrows });
