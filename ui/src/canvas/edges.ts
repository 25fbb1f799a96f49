// Edges the user draws: their ids and the rule that one handle pair is joined once.
import type { Edge } from '@xyflow/react';

export interface ConnectionLike {
  source: string;
  target: string;
  sourceHandle?: string | null;
  targetHandle?: string | null;
}

export function userEdgeId(connection: ConnectionLike): string {
  return `xy-edge__${connection.source}${connection.sourceHandle ?? ''}-${connection.target}${connection.targetHandle ?? ''}`;
}

/** The id of an edge the page adds for agent-made nodes and imports. */
export function pageEdgeId(source: string, target: string): string {
  return `e-${source}-${target}`;
}

function sameHandle(a: string | null | undefined, b: string | null | undefined): boolean {
  return (a ?? null) === (b ?? null);
}

/** Appends the drawn edge unless the same source, target and handles are already joined. */
export function addUserEdge(edges: Edge[], connection: ConnectionLike): Edge[] {
  const exists = edges.some(
    (edge) =>
      edge.source === connection.source &&
      edge.target === connection.target &&
      sameHandle(edge.sourceHandle, connection.sourceHandle) &&
      sameHandle(edge.targetHandle, connection.targetHandle),
  );
  if (exists) return edges;
  const edge: Edge = { id: userEdgeId(connection), source: connection.source, target: connection.target, animated: true };
  if (connection.sourceHandle) edge.sourceHandle = connection.sourceHandle;
  if (connection.targetHandle) edge.targetHandle = connection.targetHandle;
  return [...edges, edge];
}

/** Drops every edge that touches one of the given nodes. */
export function edgesWithoutNodes(edges: Edge[], nodeIds: Set<string>): Edge[] {
  return edges.filter((edge) => !nodeIds.has(edge.source) && !nodeIds.has(edge.target));
}

export function countConnections(edges: Edge[], nodeId: string): number {
  return edges.filter((edge) => edge.source === nodeId || edge.target === nodeId).length;
}
