// The page's rules for the bridge's events: pulsing edges and the nodes agents create beside themselves.
import { cascadePosition, type Point } from '../canvas/placement';
import { pageEdgeId } from '../canvas/edges';
import { appendOnTop } from '../canvas/nodeOrder';
import type { DiagramDocument, NodeData } from '../nodes/nodeData';
import type { CanvasEdge, CanvasNode } from '../workspace/workspaceDocument';

export type AgentNodeKind = 'note' | 'diagram' | 'html' | 'browser';

export interface ActivityEvent {
  source: string;
  target: string;
  active: boolean;
}

export interface NodeCreatedEvent {
  workspace_id: string;
  requester_id: string;
  node_id: string;
  label: string;
  content: string;
}

export interface BrowserOpenEvent {
  workspace_id: string;
  requester_id: string;
  node_id: string;
  label: string;
  url: string;
  created: boolean;
}

export const CREATION_EVENTS: Record<'note' | 'diagram' | 'html', string> = {
  note: 'nalvo-note-created',
  diagram: 'nalvo-diagram-created',
  html: 'nalvo-html-created',
};

export const AGENT_NODE_SIZES: Record<AgentNodeKind, { width: number; height: number }> = {
  note: { width: 480, height: 320 },
  diagram: { width: 360, height: 280 },
  html: { width: 420, height: 320 },
  browser: { width: 360, height: 200 },
};

/** Kinds agents make; every one of them already beside the agent pushes its next node one step down. */
export const AGENT_NODE_KINDS: ReadonlySet<string> = new Set<AgentNodeKind>(['note', 'diagram', 'html', 'browser']);

const AGENT_COLUMN_GAP = 80;
const AGENT_ROW_STEP = 72;
const FALLBACK_WIDTH = 480;

function record(payload: unknown): Record<string, unknown> | null {
  return payload !== null && typeof payload === 'object' && !Array.isArray(payload) ? (payload as Record<string, unknown>) : null;
}

function allText(fields: Record<string, unknown>, keys: string[]): boolean {
  return keys.every((key) => typeof fields[key] === 'string');
}

export function readActivityEvent(payload: unknown): ActivityEvent | null {
  const fields = record(payload);
  if (!fields || !allText(fields, ['source', 'target']) || typeof fields.active !== 'boolean') return null;
  return { source: fields.source as string, target: fields.target as string, active: fields.active };
}

export function readNodeCreatedEvent(payload: unknown): NodeCreatedEvent | null {
  const fields = record(payload);
  if (!fields || !allText(fields, ['workspace_id', 'requester_id', 'node_id', 'label', 'content'])) return null;
  const { workspace_id, requester_id, node_id, label, content } = fields as unknown as NodeCreatedEvent;
  return { workspace_id, requester_id, node_id, label, content };
}

export function readBrowserOpenEvent(payload: unknown): BrowserOpenEvent | null {
  const fields = record(payload);
  if (!fields || !allText(fields, ['workspace_id', 'requester_id', 'node_id', 'label', 'url']) || typeof fields.created !== 'boolean') return null;
  const { workspace_id, requester_id, node_id, label, url, created } = fields as unknown as BrowserOpenEvent;
  return { workspace_id, requester_id, node_id, label, url, created };
}

/** The active edge ids after an activity event; the same list when nothing changes. */
export function applyActivity(activeIds: string[], edges: CanvasEdge[], event: ActivityEvent): string[] {
  const { source, target } = event;
  const between = edges
    .filter((edge) => (edge.source === source && edge.target === target) || (edge.source === target && edge.target === source))
    .map((edge) => edge.id);
  if (between.length === 0) return activeIds;
  if (event.active) {
    const added = between.filter((id, index) => !activeIds.includes(id) && between.indexOf(id) === index);
    return added.length === 0 ? activeIds : [...activeIds, ...added];
  }
  const kept = activeIds.filter((id) => !between.includes(id));
  return kept.length === activeIds.length ? activeIds : kept;
}

/**
 * Where an agent's new node goes: a column right of the agent, one step down per document already
 * joined to it, whatever the kinds, so that nodes of different kinds never land on one spot.
 */
export function agentNodePosition(requesterId: string, nodes: CanvasNode[], edges: CanvasEdge[]): Point {
  const requester = nodes.find((node) => node.id === requesterId);
  if (!requester) return cascadePosition(nodes.length);
  const typeOf = new Map(nodes.map((node) => [node.id, node.type]));
  const count = edges.filter((edge) => {
    const other = edge.source === requesterId ? edge.target : edge.target === requesterId ? edge.source : null;
    return other !== null && AGENT_NODE_KINDS.has(typeOf.get(other) ?? '');
  }).length;
  const width = requester.measured?.width ?? requester.width ?? FALLBACK_WIDTH;
  return { x: requester.position.x + width + AGENT_COLUMN_GAP, y: requester.position.y + AGENT_ROW_STEP * count };
}

export function emptyDiagram(): DiagramDocument {
  return { boxes: [], arrows: [] };
}

/** The data of a node an agent created; a diagram whose text is not JSON starts empty. */
export function createdNodeData(
  kind: 'note' | 'diagram' | 'html',
  event: NodeCreatedEvent,
  normalize: (raw: unknown) => DiagramDocument,
  logError: (text: string, error: unknown) => void,
): NodeData {
  // Keys in the document's order: id, kind, label, content.
  if (kind !== 'diagram') return { id: event.node_id, kind, label: event.label, content: event.content };
  let content: DiagramDocument;
  try {
    content = normalize(JSON.parse(event.content));
  } catch (error) {
    logError(`Diagrama criado com JSON invalido (${event.node_id}):`, error);
    content = emptyDiagram();
  }
  return { id: event.node_id, kind, label: event.label, content };
}

export function browserNodeData(event: BrowserOpenEvent): NodeData {
  return { id: event.node_id, kind: 'browser', label: event.label, url: event.url };
}

/** Appends the node above the others unless one with its id is there. */
export function withNode(nodes: CanvasNode[], node: CanvasNode): CanvasNode[] {
  return nodes.some((existing) => existing.id === node.id) ? nodes : appendOnTop(nodes, node);
}

/** Appends the edge from the requester to its new node unless it is there. */
export function withRequesterEdge(edges: CanvasEdge[], requesterId: string, nodeId: string): CanvasEdge[] {
  const id = pageEdgeId(requesterId, nodeId);
  if (edges.some((edge) => edge.id === id)) return edges;
  return [...edges, { id, source: requesterId, target: nodeId, sourceHandle: 'right', targetHandle: 'left', animated: true }];
}
