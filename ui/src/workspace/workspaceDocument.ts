// The workspace document: records, reading rules and the conversions to and from canvas objects.
import type { Edge, Node } from '@xyflow/react';
import type { NodeData } from '../nodes/nodeData';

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

/** The document text: version 1 first, then the state's keys, 2-space indentation. */
export function serializeDocument(state: DocumentState): string {
  return JSON.stringify(
    {
      version: 1,
      nodes: state.nodes,
      edges: state.edges,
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
  | { kind: 'valid'; state: DocumentState }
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

// Items that could never be drawn are skipped; everything else passes through as written.
function isUsableNodeRecord(value: unknown): value is NodeRecord {
  if (!isObject(value) || !isObject(value.data) || !isObject(value.position)) return false;
  return typeof value.data.id === 'string' && typeof value.data.kind === 'string';
}

function isUsableEdgeRecord(value: unknown): value is EdgeRecord {
  return isObject(value) && typeof value.id === 'string' && typeof value.source === 'string' && typeof value.target === 'string';
}

/** Reads a workspace file's text; valid only when `nodes` and `edges` are arrays. */
export function readWorkspaceDocument(text: string): DocumentReading {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch (error) {
    return { kind: 'unparsable', error };
  }
  if (!isObject(parsed) || !Array.isArray(parsed.nodes) || !Array.isArray(parsed.edges)) return { kind: 'invalid' };
  return {
    kind: 'valid',
    state: {
      nodes: parsed.nodes.filter(isUsableNodeRecord),
      edges: parsed.edges.filter(isUsableEdgeRecord),
      viewport: readViewport(parsed.viewport),
      sidebarExpanded: typeof parsed.sidebarExpanded === 'boolean' ? parsed.sidebarExpanded : true,
      sketchStrokes: Array.isArray(parsed.sketchStrokes) ? (parsed.sketchStrokes as SketchStroke[]) : [],
    },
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
