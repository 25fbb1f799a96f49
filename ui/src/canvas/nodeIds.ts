// Node ids: kind, base-36 creation time and four random base-36 characters.
import type { NodeKind } from '../nodes/nodeData';

export function makeNodeId(kind: NodeKind | string, now: number = Date.now(), random: number = Math.random()): string {
  return `${kind}-${now.toString(36)}-${random.toString(36).slice(2, 6)}`;
}
