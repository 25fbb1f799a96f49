// Where a new node goes in the canvas's list, which is also its drawing order.
import type { CanvasNode } from '../workspace/workspaceDocument';

/**
 * Appends a new node so that it is drawn above every other: the canvas raises selected nodes over
 * the rest, so the selection is cleared, or a selected node could cover the new one.
 */
export function appendOnTop(nodes: CanvasNode[], node: CanvasNode): CanvasNode[] {
  return [...nodes.map((existing) => (existing.selected ? { ...existing, selected: false } : existing)), node];
}
