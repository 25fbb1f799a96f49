// Where the imported terminals go: the hub in the middle of an ellipse of the others, or a three-column grid.
import type { HarnessAgent } from './harnessAgents';

export interface Point {
  x: number;
  y: number;
}

export interface HarnessLayout {
  /** Top-left corner per agent name. */
  positions: Map<string, Point>;
  viewport: { x: number; y: number; zoom: number };
}

export const HARNESS_NODE_SIZE = { width: 480, height: 320 };

const HALF_W = HARNESS_NODE_SIZE.width / 2;
const HALF_H = HARNESS_NODE_SIZE.height / 2;

function ellipseLayout(agents: HarnessAgent[], hubName: string): Map<string, Point> {
  const positions = new Map<string, Point>();
  const others = agents.filter((agent) => agent.name !== hubName);
  const n = Math.max(1, others.length);
  const rx = Math.max(820, 95 * n);
  const ry = Math.max(540, Math.round(0.62 * rx));
  const cx = rx + HALF_W + 80;
  const cy = ry + HALF_H + 80;
  positions.set(hubName, { x: cx - HALF_W, y: cy - HALF_H });
  others.forEach((agent, k) => {
    const angle = ((-90 + (k * 360) / n) * Math.PI) / 180;
    positions.set(agent.name, { x: cx + rx * Math.cos(angle) - HALF_W, y: cy + ry * Math.sin(angle) - HALF_H });
  });
  return positions;
}

function gridLayout(agents: HarnessAgent[]): Map<string, Point> {
  const positions = new Map<string, Point>();
  agents.forEach((agent, k) => positions.set(agent.name, { x: 80 + (k % 3) * 580, y: 60 + Math.floor(k / 3) * 420 }));
  return positions;
}

/** Fits every node into a 1400 x 800 view, never zooming in past 1. */
function fittingViewport(corners: Point[]): HarnessLayout['viewport'] {
  if (corners.length === 0) return { x: 0, y: 0, zoom: 1 };
  const left = Math.min(...corners.map((p) => p.x)) - 60;
  const top = Math.min(...corners.map((p) => p.y)) - 60;
  const right = Math.max(...corners.map((p) => p.x)) + HARNESS_NODE_SIZE.width + 60;
  const bottom = Math.max(...corners.map((p) => p.y)) + HARNESS_NODE_SIZE.height + 60;
  const zoom = Math.min(1, 1400 / (right - left), 800 / (bottom - top));
  return { x: -left * zoom + 40, y: -top * zoom + 20, zoom };
}

export function layoutHarness(agents: HarnessAgent[], hubName: string | null): HarnessLayout {
  const positions = hubName !== null ? ellipseLayout(agents, hubName) : gridLayout(agents);
  return { positions, viewport: fittingViewport([...positions.values()]) };
}

/** The handles on the sides of two nodes that face each other. */
export function facingHandles(from: Point, to: Point): { sourceHandle: string; targetHandle: string } {
  const dx = to.x - from.x;
  const dy = to.y - from.y;
  if (Math.abs(dx) >= Math.abs(dy)) {
    return dx >= 0 ? { sourceHandle: 'right', targetHandle: 'left' } : { sourceHandle: 'left', targetHandle: 'right' };
  }
  return dy >= 0 ? { sourceHandle: 'bottom', targetHandle: 'top' } : { sourceHandle: 'top', targetHandle: 'bottom' };
}
