// Node kind to component; a feature plugs its own component in here.
import type { ComponentType } from 'react';
import type { NodeProps } from '@xyflow/react';
import { TerminalNode } from '../terminal/TerminalNode';
import { BrowserNode } from '../browser/BrowserNode';
import { DiagramNode } from '../diagram/DiagramNode';
import { HtmlNode } from '../html/HtmlNode';
import { NoteNode } from '../notes/NoteNode';
import { TextNode } from '../text/TextNode';
import type { CanvasNode } from '../workspace/workspaceDocument';

type NodeComponent = ComponentType<NodeProps<CanvasNode>>;

// Kept as one stable object: the canvas library warns when node types change between renders.
export const nodeTypes: Record<string, NodeComponent> = {
  terminal: TerminalNode,
  note: NoteNode,
  text: TextNode,
  diagram: DiagramNode,
  html: HtmlNode,
  browser: BrowserNode,
};
