// Free-hand strokes: their SVG path, point rounding and what the eraser reaches.
import type { SketchStroke } from '../workspace/workspaceDocument';

export type SketchTool = 'pen' | 'eraser';

export const SKETCH_PALETTE = ['#e8e8e8', '#0ea5a4', '#60a5fa', '#f472b6', '#fbbf24', '#4ade80', '#f87171'];
export const SKETCH_WIDTHS = [2, 4, 8];
export const DEFAULT_SKETCH = { tool: 'pen' as SketchTool, color: '#0ea5a4', width: 4 };

/** Screen pixels the eraser reaches beyond a stroke's edge. */
export const ERASER_MARGIN = 8;

export function roundTenth(value: number): number {
  return Math.round(value * 10) / 10;
}

export function roundPoint(x: number, y: number): [number, number] {
  return [roundTenth(x), roundTenth(y)];
}

/** Smooth path through the points: quadratic curves to midpoints, a line to the last point. */
export function strokePath(points: Array<[number, number]>): string {
  if (points.length === 0) return '';
  const [x0, y0] = points[0];
  if (points.length === 1) return `M ${x0} ${y0} L ${x0 + 0.01} ${y0}`;
  let d = `M ${x0} ${y0}`;
  for (let i = 1; i < points.length - 1; i += 1) {
    const [cx, cy] = points[i];
    const [nx, ny] = points[i + 1];
    d += ` Q ${cx} ${cy} ${(cx + nx) / 2} ${(cy + ny) / 2}`;
  }
  const [lx, ly] = points[points.length - 1];
  return `${d} L ${lx} ${ly}`;
}

function distanceToSegment(p: [number, number], a: [number, number], b: [number, number]): number {
  const dx = b[0] - a[0];
  const dy = b[1] - a[1];
  const lengthSquared = dx * dx + dy * dy;
  let t = lengthSquared === 0 ? 0 : ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / lengthSquared;
  t = Math.max(0, Math.min(1, t));
  return Math.hypot(p[0] - (a[0] + t * dx), p[1] - (a[1] + t * dy));
}

export function distanceToStroke(p: [number, number], stroke: SketchStroke): number {
  const { points } = stroke;
  if (points.length === 0) return Infinity;
  if (points.length === 1) return Math.hypot(p[0] - points[0][0], p[1] - points[0][1]);
  let best = Infinity;
  for (let i = 0; i < points.length - 1; i += 1) best = Math.min(best, distanceToSegment(p, points[i], points[i + 1]));
  return best;
}

/** Index of the oldest stroke within reach of p, or -1. */
export function strokeHitIndex(strokes: SketchStroke[], p: [number, number], zoom: number): number {
  return strokes.findIndex((stroke) => distanceToStroke(p, stroke) <= stroke.width / 2 + ERASER_MARGIN / zoom);
}

/** The list without the oldest hit stroke, or null when nothing was hit. */
export function eraseAt(strokes: SketchStroke[], p: [number, number], zoom: number): SketchStroke[] | null {
  const index = strokeHitIndex(strokes, p, zoom);
  if (index < 0) return null;
  return strokes.filter((_, i) => i !== index);
}
