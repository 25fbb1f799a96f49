import { describe, expect, it } from 'vitest';
import type { NodeData } from '../nodes/nodeData';
import { toCanvasNode } from '../workspace/workspaceDocument';
import { browserOpenRequest, overlayUrl, shownUrl, withBrowserUrl } from './browserOverlay';

const browser = (id: string, url?: string) => toCanvasNode({ id, kind: 'browser', label: `rótulo ${id}`, ...(url === undefined ? {} : { url }) } as NodeData, { x: 0, y: 0 });

describe('overlayUrl', () => {
  it.each([
    ['  https://example.com/a  ', 'https://example.com/a'],
    ['   ', 'about:blank'],
    ['', 'about:blank'],
    [undefined, 'about:blank'],
    ['about:blank', 'about:blank'],
  ])('should open %j as %j', (text, url) => expect(overlayUrl(text)).toBe(url));
});

describe('browser nodes', () => {
  it('should open only an existing browser node, on its URL or the blank page', () => {
    const nodes = [browser('b1', ' https://x.dev '), browser('b2'), toCanvasNode({ id: 'n', kind: 'note', label: 'n', content: '' }, { x: 0, y: 0 })];
    expect(browserOpenRequest(nodes, 'b1')).toEqual({ nodeId: 'b1', label: 'rótulo b1', url: ' https://x.dev ' });
    expect(browserOpenRequest(nodes, 'b2')?.url).toBe('about:blank');
    expect(browserOpenRequest(nodes, 'n')).toBeNull();
    expect(browserOpenRequest(nodes, 'gone')).toBeNull();
  });

  it('should store the opened URL in that browser node only', () => {
    const nodes = [browser('b1', 'a'), browser('b2', 'b')];
    const next = withBrowserUrl(nodes, 'b1', 'https://novo');
    expect(next.map((node) => node.data.url)).toEqual(['https://novo', 'b']);
    expect(withBrowserUrl(nodes, 'gone', 'x')).toBe(nodes);
  });

  it.each([
    [undefined, null],
    ['', null],
    ['https://a', 'https://a'],
  ])('should show the URL %j as %j', (url, shown) => expect(shownUrl(url)).toBe(shown));
});
