// Sends the open workspace's graph to the back end whenever its text changes.
import { useEffect, useRef } from 'react';
import { invoke } from '../shell/shell';
import { buildGraphSnapshot, GraphSyncState, type GraphEdgeLike, type GraphNodeLike } from './graphSnapshot';

export function useGraphSync(nodes: GraphNodeLike[], edges: GraphEdgeLike[], workspaceId: string | null): void {
  const state = useRef(new GraphSyncState());
  useEffect(() => {
    const snapshot = state.current.next(buildGraphSnapshot(nodes, edges, workspaceId));
    if (!snapshot) return;
    invoke('sync_graph', {
      adjacency: snapshot.adjacency,
      labels: snapshot.labels,
      kinds: snapshot.kinds,
      workspaceId: snapshot.workspaceId,
    }).catch((error) => console.error('Erro sync_graph:', error));
  }, [nodes, edges, workspaceId]);
}
