// The one browser window of the screen: which browser node it shows and the URL it is opened on.
import type { CanvasNode } from '../workspace/workspaceDocument';

export interface OverlayTarget {
  nodeId: string;
  label: string;
  url: string;
}

export const BLANK_PAGE = 'about:blank';

/** The URL the window is opened on: the text trimmed, or the blank page when nothing is left. */
export function overlayUrl(text: unknown): string {
  const trimmed = typeof text === 'string' ? text.trim() : '';
  return trimmed === '' ? BLANK_PAGE : trimmed;
}

/** What "Abrir" on a node opens: only an existing browser node, on its stored URL. */
export function browserOpenRequest(nodes: CanvasNode[], nodeId: string): { nodeId: string; label: string; url: string } | null {
  const node = nodes.find((candidate) => candidate.id === nodeId);
  if (!node || node.type !== 'browser') return null;
  const url = typeof node.data.url === 'string' ? node.data.url : BLANK_PAGE;
  return { nodeId, label: node.data.label, url };
}

/** The browser node with that id takes the URL; other nodes are left alone. */
export function withBrowserUrl(nodes: CanvasNode[], nodeId: string, url: string): CanvasNode[] {
  const index = nodes.findIndex((node) => node.id === nodeId && node.type === 'browser');
  if (index < 0 || nodes[index].data.url === url) return nodes;
  const next = nodes.slice();
  next[index] = { ...nodes[index], data: { ...nodes[index].data, url } };
  return next;
}

/** A browser node shows its URL and "Abrir" only when the URL holds something. */
export function shownUrl(url: unknown): string | null {
  return typeof url === 'string' && url !== '' ? url : null;
}
