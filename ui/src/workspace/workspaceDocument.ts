// The workspace document: records, reading rules and the conversions to and from canvas objects.
import type { Edge, Node } from '@xyflow/react';
import { NODE_KINDS, type NodeData } from '../nodes/nodeData';

export interface CanvasViewport {
  x: number;
  y: number;
  zoom: number;
}

export interface SketchStroke {
  points: Array<[number, number]>;
  color: string;
  width: number;
}

export interface NodeRecord {
  data: NodeData;
  position: { x: number; y: number };
  size: { width: number; height: number };
}

export type HandleId = 'top' | 'right' | 'bottom' | 'left';

export interface EdgeRecord {
  id: string;
  source: string;
  target: string;
  sourceHandle: string | null;
  targetHandle: string | null;
}

/** What the canvas starts from and what it hands back to be saved. */
export interface DocumentState {
  nodes: NodeRecord[];
  edges: EdgeRecord[];
  viewport: CanvasViewport | null;
  sidebarExpanded: boolean;
  sketchStrokes: SketchStroke[];
}

export type CanvasNode = Node<NodeData>;
export type CanvasEdge = Edge;

export const DEFAULT_NODE_SIZE = { width: 480, height: 320 };

export function emptyDocumentState(): DocumentState {
  return { nodes: [], edges: [], viewport: null, sidebarExpanded: true, sketchStrokes: [] };
}

/** Items of the file that the canvas does not show; they are written back as they were read. */
export interface KeptRecords {
  nodes: unknown[];
  edges: unknown[];
}

export const NOTHING_KEPT: KeptRecords = { nodes: [], edges: [] };

/**
 * The document text: version 1 first, then the state's keys, 2-space indentation. The kept items
 * follow the canvas's; a kept edge goes once one of its ends is no longer in the document.
 */
export function serializeDocument(state: DocumentState, kept: KeptRecords = NOTHING_KEPT): string {
  const present = new Set<unknown>(state.nodes.map((record) => record.data.id));
  for (const record of kept.nodes) present.add(keptNodeId(record));
  const keptEdges = kept.edges.filter((edge) => !isUsableEdgeRecord(edge) || (present.has(edge.source) && present.has(edge.target)));
  return JSON.stringify(
    {
      version: 1,
      nodes: [...state.nodes, ...kept.nodes],
      edges: [...state.edges, ...keptEdges],
      viewport: state.viewport,
      sidebarExpanded: state.sidebarExpanded,
      sketchStrokes: state.sketchStrokes,
    },
    null,
    2,
  );
}

export const EMPTY_DOCUMENT_TEXT = serializeDocument(emptyDocumentState());

export type DocumentReading =
  | { kind: 'valid'; state: DocumentState; kept: KeptRecords; notices: string[] }
  | { kind: 'invalid' }
  | { kind: 'unparsable'; error: unknown };

function isObject(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function isFiniteNumber(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

function readViewport(value: unknown): CanvasViewport | null {
  if (!isObject(value)) return null;
  const { x, y, zoom } = value;
  if (!isFiniteNumber(x) || !isFiniteNumber(y) || !isFiniteNumber(zoom)) return null;
  return { x, y, zoom };
}

const SHOWN_KINDS: ReadonlySet<unknown> = new Set(NODE_KINDS);

// What keeps a node record off the canvas, if anything; the rest of its data passes through as written.
function nodeRecordProblem(value: unknown): string | null {
  if (!isObject(value) || !isObject(value.data) || typeof value.data.id !== 'string' || typeof value.data.kind !== 'string') return 'ilegível';
  if (!isObject(value.position) || !isFiniteNumber(value.position.x) || !isFiniteNumber(value.position.y)) return 'sem posição';
  if (!SHOWN_KINDS.has(value.data.kind)) return `de tipo desconhecido "${value.data.kind}"`;
  return null;
}

function keptNodeId(value: unknown): unknown {
  return isObject(value) && isObject(value.data) ? value.data.id : undefined;
}

function isUsableEdgeRecord(value: unknown): value is EdgeRecord {
  return isObject(value) && typeof value.id === 'string' && typeof value.source === 'string' && typeof value.target === 'string';
}

interface SortedItems<T> {
  shown: T[];
  kept: unknown[];
  notices: string[];
}

function sortNodeRecords(items: unknown[]): SortedItems<NodeRecord> {
  const sorted: SortedItems<NodeRecord> = { shown: [], kept: [], notices: [] };
  items.forEach((item, index) => {
    const problem = nodeRecordProblem(item);
    if (problem === null) {
      sorted.shown.push(item as NodeRecord);
      return;
    }
    sorted.kept.push(item);
    const id = keptNodeId(item);
    sorted.notices.push(`node ${problem} mantido no arquivo sem ser exibido: nodes[${index}]${typeof id === 'string' ? ` ${id}` : ''}`);
  });
  return sorted;
}

// Edges that touch a kept node stay off the canvas with it.
function sortEdgeRecords(items: unknown[], keptNodeIds: Set<unknown>): SortedItems<EdgeRecord> {
  const sorted: SortedItems<EdgeRecord> = { shown: [], kept: [], notices: [] };
  items.forEach((item, index) => {
    if (!isUsableEdgeRecord(item)) {
      sorted.kept.push(item);
      sorted.notices.push(`aresta ilegível mantida no arquivo: edges[${index}]`);
    } else if (keptNodeIds.has(item.source) || keptNodeIds.has(item.target)) sorted.kept.push(item);
    else sorted.shown.push(item);
  });
  return sorted;
}

/**
 * Reads a workspace file's text; valid only when `nodes` and `edges` are arrays. Items the canvas
 * cannot show are kept aside, with a notice each, so that saving writes them back.
 */
export function readWorkspaceDocument(text: string): DocumentReading {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch (error) {
    return { kind: 'unparsable', error };
  }
  if (!isObject(parsed) || !Array.isArray(parsed.nodes) || !Array.isArray(parsed.edges)) return { kind: 'invalid' };
  const nodes = sortNodeRecords(parsed.nodes);
  const edges = sortEdgeRecords(parsed.edges, new Set(nodes.kept.map(keptNodeId).filter((id) => typeof id === 'string')));
  return {
    kind: 'valid',
    state: {
      nodes: nodes.shown,
      edges: edges.shown,
      viewport: readViewport(parsed.viewport),
      sidebarExpanded: typeof parsed.sidebarExpanded === 'boolean' ? parsed.sidebarExpanded : true,
      sketchStrokes: Array.isArray(parsed.sketchStrokes) ? (parsed.sketchStrokes as SketchStroke[]) : [],
    },
    kept: { nodes: nodes.kept, edges: edges.kept },
    notices: [...nodes.notices, ...edges.notices],
  };
}

export function toCanvasNode(
  data: NodeData,
  position: { x: number; y: number },
  size?: { width?: number; height?: number } | null,
): CanvasNode {
  return {
    id: data.id,
    type: data.kind,
    position: { x: position.x, y: position.y },
    data,
    width: isFiniteNumber(size?.width) ? size!.width : DEFAULT_NODE_SIZE.width,
    height: isFiniteNumber(size?.height) ? size!.height : DEFAULT_NODE_SIZE.height,
  };
}

/** Measured size first, then the size set on the node, then the default; each dimension alone. */
export function toNodeRecord(node: CanvasNode): NodeRecord {
  const width = node.measured?.width ?? node.width ?? DEFAULT_NODE_SIZE.width;
  const height = node.measured?.height ?? node.height ?? DEFAULT_NODE_SIZE.height;
  return { data: node.data, position: { x: node.position.x, y: node.position.y }, size: { width, height } };
}

// Earlier versions stored the handles as "out" and "in".
function readHandle(handle: string | null | undefined): string | undefined {
  if (handle === null || handle === undefined) return undefined;
  if (handle === 'out') return 'right';
  if (handle === 'in') return 'left';
  return handle;
}

export function toCanvasEdge(record: EdgeRecord): CanvasEdge {
  const edge: CanvasEdge = { id: record.id, source: record.source, target: record.target, animated: true };
  const sourceHandle = readHandle(record.sourceHandle);
  const targetHandle = readHandle(record.targetHandle);
  if (sourceHandle !== undefined) edge.sourceHandle = sourceHandle;
  if (targetHandle !== undefined) edge.targetHandle = targetHandle;
  return edge;
}

export function toEdgeRecord(edge: CanvasEdge): EdgeRecord {
  return {
    id: edge.id,
    source: edge.source,
    target: edge.target,
    sourceHandle: edge.sourceHandle ?? null,
    targetHandle: edge.targetHandle ?? null,
  };
}

/** Restores the canvas objects of a document state. */
export function restoreCanvas(state: DocumentState): { nodes: CanvasNode[]; edges: CanvasEdge[] } {
  return {
    nodes: state.nodes.map((record) => toCanvasNode(record.data, record.position, record.size)),
    edges: state.edges.map(toCanvasEdge),
  };
}
