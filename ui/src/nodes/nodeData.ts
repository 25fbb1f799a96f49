// Node data records of every kind, as stored in the workspace document.

export type NodeKind = 'terminal' | 'note' | 'text' | 'diagram' | 'html' | 'browser';

export const NODE_KINDS: NodeKind[] = ['terminal', 'note', 'text', 'diagram', 'html', 'browser'];

export type AgentToolId = 'shell' | 'claude' | 'codex' | 'gemini';

/** Keys every kind starts with; components may merge further keys, which are kept. */
export interface BaseNodeData {
  id: string;
  kind: NodeKind;
  label: string;
  [key: string]: unknown;
}

export interface TerminalNodeData extends BaseNodeData {
  kind: 'terminal';
  cwd: string | null;
  command: string | null;
  tool?: AgentToolId | null;
  model?: string | null;
  persona?: string | null;
  icon?: string | null;
  memoryEnabled?: boolean;
  agentSessionId?: string | null;
}

export interface NoteNodeData extends BaseNodeData {
  kind: 'note';
  content: string;
  bgColor?: string | null;
}

export interface TextNodeData extends BaseNodeData {
  kind: 'text';
  content: string;
  fontSize?: number;
  color?: string | null;
  bold?: boolean;
  italic?: boolean;
  align?: 'left' | 'center' | 'right';
}

export interface DiagramBox {
  id: string;
  text: string;
  x?: number;
  y?: number;
  color?: string;
  shape?: 'rounded' | 'rect' | 'ellipse' | 'diamond';
}

export interface DiagramArrow {
  from: string;
  to: string;
  label?: string;
}

export interface DiagramDocument {
  boxes: DiagramBox[];
  arrows: DiagramArrow[];
}

export interface DiagramNodeData extends BaseNodeData {
  kind: 'diagram';
  content: DiagramDocument;
}

export interface HtmlNodeData extends BaseNodeData {
  kind: 'html';
  content: string;
}

export interface BrowserNodeData extends BaseNodeData {
  kind: 'browser';
  url?: string;
}

export type NodeData =
  | TerminalNodeData
  | NoteNodeData
  | TextNodeData
  | DiagramNodeData
  | HtmlNodeData
  | BrowserNodeData
  | BaseNodeData;

/** The text of every note the user creates. */
export const newNoteMarkdown = '# Nota\n\nEscreva aqui em **markdown**.\n\n- item 1\n- item 2\n';

/** The diagram a placed diagram node starts with. */
export function defaultDiagramDocument(): DiagramDocument {
  return {
    boxes: [
      { id: 'a', text: 'Início' },
      { id: 'b', text: 'Fim' },
    ],
    arrows: [{ from: 'a', to: 'b' }],
  };
}

/** Tool of a terminal: absent or null counts as the plain shell. */
export function terminalTool(data: NodeData): AgentToolId {
  const tool = (data as TerminalNodeData).tool;
  return tool === null || tool === undefined ? 'shell' : tool;
}

/** Memory counts as on unless it is explicitly false. */
export function terminalMemoryEnabled(data: NodeData): boolean {
  return (data as TerminalNodeData).memoryEnabled !== false;
}
