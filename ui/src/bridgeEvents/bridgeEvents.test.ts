import { describe, expect, it, vi } from 'vitest';
import type { NodeData } from '../nodes/nodeData';
import { toCanvasNode, type CanvasEdge, type CanvasNode } from '../workspace/workspaceDocument';
import {
  agentNodePosition,
  applyActivity,
  createdNodeData,
  readActivityEvent,
  readBrowserOpenEvent,
  readNodeCreatedEvent,
  withNode,
  withRequesterEdge,
} from './bridgeEvents';

const node = (id: string, kind: string, position = { x: 0, y: 0 }, width?: number): CanvasNode =>
  toCanvasNode({ id, kind, label: id } as NodeData, position, width === undefined ? undefined : { width, height: 300 });
const edge = (id: string, source: string, target: string): CanvasEdge => ({ id, source, target });

describe('applyActivity', () => {
  const edges = [edge('ab', 'A', 'B'), edge('ba', 'B', 'A'), edge('ac', 'A', 'C')];

  it('should mark every edge between the pair in both directions and unmark them from the other side', () => {
    const on = applyActivity([], edges, { source: 'A', target: 'B', active: true });
    expect(on).toEqual(['ab', 'ba']);
    expect(applyActivity(on, edges, { source: 'A', target: 'B', active: true })).toBe(on);
    const withC = applyActivity(on, edges, { source: 'C', target: 'A', active: true });
    expect(applyActivity(withC, edges, { source: 'B', target: 'A', active: false })).toEqual(['ac']);
  });

  it('should change nothing for a pair without an edge', () => {
    const ids = ['ab'];
    expect(applyActivity(ids, edges, { source: 'B', target: 'C', active: true })).toBe(ids);
    expect(applyActivity(ids, edges, { source: 'B', target: 'C', active: false })).toBe(ids);
  });
});

describe('agentNodePosition', () => {
  const agent = node('agent', 'terminal', { x: 100, y: 50 }, 500);

  it.each<[string, string[], { x: number; y: number }]>([
    ['the first document beside the agent', [], { x: 680, y: 50 }],
    ['a document one step below a note', ['note'], { x: 680, y: 122 }],
    ['a document after an html page and a diagram', ['html', 'diagram'], { x: 680, y: 194 }],
    ['a document counting every agent kind but not terminals or texts', ['note', 'diagram', 'html', 'browser', 'terminal', 'text'], { x: 680, y: 338 }],
  ])('should place %s', (_name, neighbours, expected) => {
    const others = neighbours.map((type, index) => node(`n${index}`, type));
    const edges = others.map((other, index) => (index % 2 ? edge(`e${index}`, other.id, 'agent') : edge(`e${index}`, 'agent', other.id)));
    expect(agentNodePosition('agent', [agent, ...others], edges)).toEqual(expected);
  });

  it('should count edges, not distinct nodes', () => {
    const note = node('n', 'note');
    const edges = [edge('e1', 'agent', 'n'), edge('e2', 'n', 'agent')];
    expect(agentNodePosition('agent', [agent, note], edges).y).toBe(50 + 144);
  });

  it('should prefer the measured width and fall back to 480', () => {
    const measured = { ...agent, measured: { width: 300, height: 200 } };
    expect(agentNodePosition('agent', [measured], []).x).toBe(100 + 300 + 80);
    const bare = { ...agent, width: undefined };
    expect(agentNodePosition('agent', [bare], []).x).toBe(100 + 480 + 80);
  });

  it('should use the cascade slot of the node count when the requester is not on the canvas', () => {
    const nodes = [node('a', 'note'), node('b', 'note'), node('c', 'text')];
    expect(agentNodePosition('gone', nodes, [])).toEqual({ x: 80 + 40 * 3, y: 60 + 40 * 3 });
  });
});

describe('nodes created by agents', () => {
  const event = { workspace_id: 'ws', requester_id: 'agent', node_id: 'diagram-x', label: 'Fluxo', content: '{"boxes":[{"id":"a","text":"A"}]}' };
  const normalize = (raw: unknown) => ({ boxes: (raw as { boxes: [] }).boxes ?? [], arrows: [] });

  it('should make note and html data from the payload text', () => {
    const log = vi.fn();
    expect(createdNodeData('note', { ...event, content: '# Fluxo\n' }, normalize, log)).toEqual({ id: 'diagram-x', kind: 'note', label: 'Fluxo', content: '# Fluxo\n' });
    expect(createdNodeData('html', { ...event, content: '<p>' }, normalize, log)).toMatchObject({ kind: 'html', content: '<p>' });
    expect(log).not.toHaveBeenCalled();
  });

  it.each(['note', 'diagram', 'html'] as const)('should write the %s data keys in the document order', (kind) => {
    const data = createdNodeData(kind, { ...event, content: '{}' }, normalize, vi.fn());
    expect(Object.keys(data)).toEqual(['id', 'kind', 'label', 'content']);
  });

  it('should normalise a diagram and start it empty when its text is not JSON', () => {
    const log = vi.fn();
    expect(createdNodeData('diagram', event, normalize, log).content).toEqual({ boxes: [{ id: 'a', text: 'A' }], arrows: [] });
    expect(createdNodeData('diagram', { ...event, content: 'não é json' }, normalize, log).content).toEqual({ boxes: [], arrows: [] });
    expect(log).toHaveBeenCalledTimes(1);
    expect(log.mock.calls[0][0]).toBe('Diagrama criado com JSON invalido (diagram-x):');
  });

  it('should add the node above a selected one, which gives up its selection', () => {
    const selected = { ...node('agent', 'terminal'), selected: true };
    const nodes = withNode([selected], node('note-x', 'note'));
    expect(nodes.map((each) => [each.id, each.selected ?? false])).toEqual([['agent', false], ['note-x', false]]);
  });

  it('should add one node and one edge however often the same event arrives', () => {
    const created = node('note-x', 'note');
    const nodes = withNode(withNode([], created), created);
    const edges = withRequesterEdge(withRequesterEdge([], 'agent', 'note-x'), 'agent', 'note-x');
    expect(nodes).toHaveLength(1);
    expect(edges).toEqual([{ id: 'e-agent-note-x', source: 'agent', target: 'note-x', sourceHandle: 'right', targetHandle: 'left', animated: true }]);
  });
});

describe('event payloads', () => {
  it.each([
    [readActivityEvent, { source: 'a', target: 'b', active: 'yes' }],
    [readActivityEvent, null],
    [readNodeCreatedEvent, { workspace_id: 'ws', requester_id: 'a', node_id: 'n', label: 'l' }],
    [readBrowserOpenEvent, { workspace_id: 'ws', requester_id: 'a', node_id: 'n', label: 'l', url: 'u' }],
    [readBrowserOpenEvent, [1, 2]],
  ] as Array<[(payload: unknown) => unknown, unknown]>)('should refuse a malformed payload (%#)', (read, payload) => {
    expect(read(payload)).toBeNull();
  });
});
