// Drawing geometry of a diagram: arrow paths clipped to box edges, bends, text truncation, hit tests.
import { BOX_HEIGHT, BOX_WIDTH, type BoxShape, type DiagramArrow } from './diagramDocument';

export interface Point {
  x: number;
  y: number;
}

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export const ARROW_BEND = 38;
const HALF_WIDTH = BOX_WIDTH / 2;
const HALF_HEIGHT = BOX_HEIGHT / 2;

export const boxCentre = (box: Point): Point => ({ x: box.x + HALF_WIDTH, y: box.y + HALF_HEIGHT });

/** Where the line from the centre towards the target leaves the box's rectangle. */
export function clipToBoxEdge(centre: Point, target: Point): Point {
  const dx = target.x - centre.x;
  const dy = target.y - centre.y;
  if (dx === 0 && dy === 0) return { x: centre.x, y: centre.y };
  const scale = Math.min(dx === 0 ? Infinity : HALF_WIDTH / Math.abs(dx), dy === 0 ? Infinity : HALF_HEIGHT / Math.abs(dy));
  return { x: centre.x + dx * scale, y: centre.y + dy * scale };
}

/** The SVG path of an arrow between two boxes, straight or bent by `bend` units, and where its label goes. */
export function arrowPath(from: Point, to: Point, bend: number): { path: string; label: Point } {
  const a = boxCentre(from);
  const b = boxCentre(to);
  if (bend === 0) {
    const start = clipToBoxEdge(a, b);
    const end = clipToBoxEdge(b, a);
    return {
      path: `M ${start.x} ${start.y} L ${end.x} ${end.y}`,
      label: { x: (start.x + end.x) / 2, y: (start.y + end.y) / 2 },
    };
  }
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const length = Math.hypot(dx, dy) || 1;
  const control = { x: (a.x + b.x) / 2 + (-dy / length) * bend, y: (a.y + b.y) / 2 + (dx / length) * bend };
  const start = clipToBoxEdge(a, control);
  const end = clipToBoxEdge(b, control);
  return {
    path: `M ${start.x} ${start.y} Q ${control.x} ${control.y} ${end.x} ${end.y}`,
    label: { x: 0.25 * start.x + 0.5 * control.x + 0.25 * end.x, y: 0.25 * start.y + 0.5 * control.y + 0.25 * end.y },
  };
}

const pairKey = (a: string, b: string) => JSON.stringify(a < b ? [a, b] : [b, a]);

/** The bend of each arrow: bent when its unordered pair of boxes carries two or more arrows. */
export function arrowBends(arrows: DiagramArrow[]): number[] {
  const counts = new Map<string, number>();
  for (const arrow of arrows) {
    const key = pairKey(arrow.from, arrow.to);
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  return arrows.map((arrow) => (counts.get(pairKey(arrow.from, arrow.to))! >= 2 ? ARROW_BEND : 0));
}

/** The text as shown in a box: cut with "…" past 16 characters in round shapes, 20 otherwise. */
export function truncateBoxText(text: string, shape: BoxShape): string {
  const limit = shape === 'ellipse' || shape === 'diamond' ? 16 : 20;
  const characters = Array.from(text);
  return characters.length > limit ? `${characters.slice(0, limit - 1).join('')}…` : text;
}

/** Strict overlap on both axes. */
export function boxesIntersect(a: Rect, b: Rect): boolean {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

/** The rectangle spanned by two points. */
export function spanRect(start: Point, end: Point): Rect {
  return { x: Math.min(start.x, end.x), y: Math.min(start.y, end.y), w: Math.abs(end.x - start.x), h: Math.abs(end.y - start.y) };
}

export const boxRect = (box: Point): Rect => ({ x: box.x, y: box.y, w: BOX_WIDTH, h: BOX_HEIGHT });
