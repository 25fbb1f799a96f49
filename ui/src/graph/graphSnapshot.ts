// The agent graph as the page sends it: adjacency, labels and kinds of the open workspace.

export interface GraphNodeLike {
  id: string;
  type?: string;
  data: { label?: unknown };
}

export interface GraphEdgeLike {
  source: string;
  target: string;
}

export interface GraphSnapshot {
  adjacency: Record<string, string[]>;
  labels: Record<string, string>;
  kinds: Record<string, string>;
  workspaceId: string | null;
}

/** Builds the snapshot; edges are undirected, so each end lists the other. */
export function buildGraphSnapshot(nodes: GraphNodeLike[], edges: GraphEdgeLike[], workspaceId: string | null): GraphSnapshot {
  const adjacency: Record<string, string[]> = {};
  const link = (from: string, to: string) => {
    (adjacency[from] ??= []).push(to);
  };
  for (const edge of edges) {
    link(edge.source, edge.target);
    link(edge.target, edge.source);
  }
  const labels: Record<string, string> = {};
  const kinds: Record<string, string> = {};
  for (const node of nodes) {
    if (typeof node.data.label === 'string') labels[node.id] = node.data.label;
  }
  for (const node of nodes) kinds[node.id] = node.type ?? 'terminal';
  return { adjacency, labels, kinds, workspaceId };
}

export function graphSnapshotText(snapshot: GraphSnapshot): string {
  return JSON.stringify({
    adjacency: snapshot.adjacency,
    labels: snapshot.labels,
    kinds: snapshot.kinds,
    workspaceId: snapshot.workspaceId,
  });
}

/** Remembers the last text sent and tells whether a new snapshot must go out. */
export class GraphSyncState {
  lastGraphSnapshotText = '';

  /** Returns the snapshot to send, or null when it equals the last one; stores it first. */
  next(snapshot: GraphSnapshot): GraphSnapshot | null {
    const text = graphSnapshotText(snapshot);
    if (text === this.lastGraphSnapshotText) return null;
    this.lastGraphSnapshotText = text;
    return snapshot;
  }
}
