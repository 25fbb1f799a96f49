import { describe, expect, it } from 'vitest';
import { buildGraphSnapshot, graphSnapshotText, GraphSyncState } from './graphSnapshot';

const nodes = [
  { id: 'A', type: 'terminal', data: { label: 'term-1' } },
  { id: 'B', type: 'note', data: { label: 'nota-1' } },
  { id: 'C', data: {} },
];

describe('buildGraphSnapshot', () => {
  it('should list each end of an edge under the other, and no key for a node without edges', () => {
    const snapshot = buildGraphSnapshot(nodes, [{ source: 'A', target: 'B' }], 'ws-1');
    expect(snapshot.adjacency).toEqual({ A: ['B'], B: ['A'] });
    expect(snapshot.labels).toEqual({ A: 'term-1', B: 'nota-1' });
    expect(snapshot.kinds).toEqual({ A: 'terminal', B: 'note', C: 'terminal' });
  });

  it('should repeat ids for two edges between the same pair', () => {
    const snapshot = buildGraphSnapshot(nodes, [{ source: 'A', target: 'B' }, { source: 'B', target: 'A' }], null);
    expect(snapshot.adjacency).toEqual({ A: ['B', 'B'], B: ['A', 'A'] });
  });

  it('should write its keys in order, an empty workspace as empty objects', () => {
    expect(graphSnapshotText(buildGraphSnapshot([], [], 'ws-1'))).toBe('{"adjacency":{},"labels":{},"kinds":{},"workspaceId":"ws-1"}');
  });
});

describe('GraphSyncState', () => {
  it('should send the first snapshot, skip an equal one and send again after a change', () => {
    const state = new GraphSyncState();
    const first = buildGraphSnapshot(nodes, [], 'ws-1');
    expect(state.next(first)).toBe(first);
    // A move or a selection changes nothing in the snapshot.
    expect(state.next(buildGraphSnapshot(nodes.map((n) => ({ ...n })), [], 'ws-1'))).toBeNull();
    const renamed = buildGraphSnapshot([{ ...nodes[0], data: { label: 'outro' } }, nodes[1], nodes[2]], [], 'ws-1');
    expect(state.next(renamed)).toBe(renamed);
    expect(state.lastGraphSnapshotText).toBe(graphSnapshotText(renamed));
  });
});
