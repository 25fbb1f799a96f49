// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render } from '@testing-library/react';
import { useRef, useState } from 'react';
import { installFakeShell, settle, type FakeShell } from '../test/fakeShell';
import type { DiagramDocument, NodeData } from '../nodes/nodeData';
import { useNodeBrowser } from '../browser/useNodeBrowser';
import type { OverlayTarget } from '../browser/browserOverlay';
import { NodeFileWriter } from '../canvas/nodeFiles';
import { useNodeFileSync } from '../nodeSync/useNodeFileSync';
import { toCanvasNode, type CanvasEdge, type CanvasNode } from '../workspace/workspaceDocument';
import { useBridgeEvents } from './useBridgeEvents';

const WS = 'ws-a';
const normalizeDiagram = (raw: unknown): DiagramDocument => ({ boxes: (raw as DiagramDocument).boxes ?? [], arrows: (raw as DiagramDocument).arrows ?? [] });

interface Seen {
  nodes: CanvasNode[];
  edges: CanvasEdge[];
  activeEdgeIds: string[];
  overlay: OverlayTarget | null;
}

// The parts of the canvas screen these hooks work with.
function Screen({ stored, edges: storedEdges, seen }: { stored: NodeData[]; edges: CanvasEdge[]; seen: Seen }) {
  const [nodes, setNodes] = useState(() => stored.map((data, index) => toCanvasNode(data, { x: index * 600, y: 0 })));
  const [edges, setEdges] = useState(storedEdges);
  const [activeEdgeIds, setActiveEdgeIds] = useState<string[]>([]);
  const [overlay, setOverlay] = useState<OverlayTarget | null>(null);
  const nodesRef = useRef(nodes);
  const edgesRef = useRef(edges);
  nodesRef.current = nodes;
  edgesRef.current = edges;
  const browser = useNodeBrowser({ nodesRef, setNodes, setOverlayTarget: setOverlay });
  useNodeFileSync({ workspaceId: WS, storedNodes: stored, setNodes, normalize: normalizeDiagram, fileWriter: useRef(new NodeFileWriter()).current });
  useBridgeEvents({
    workspaceId: WS,
    nodesRef,
    edgesRef,
    setNodes,
    setEdges,
    setActiveEdgeIds,
    openNodeBrowser: browser.openNodeBrowser,
    onBrowserClosed: () => setOverlay(null),
    normalizeDiagram,
  });
  Object.assign(seen, { nodes, edges, activeEdgeIds, overlay });
  return null;
}

const agent: NodeData = { id: 'terminal-a', kind: 'terminal', label: 'dev', cwd: null, command: null };
const created = (node_id: string, content: string, workspace_id = WS) => ({ workspace_id, requester_id: 'terminal-a', node_id, label: 'Plano', content });

describe('bridge events on the canvas screen', () => {
  let fake: FakeShell;
  let seen: Seen;
  beforeEach(() => {
    fake = installFakeShell();
    seen = { nodes: [], edges: [], activeEdgeIds: [], overlay: null };
  });
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  const mount = async (stored: NodeData[] = [agent], edges: CanvasEdge[] = []) => {
    render(<Screen stored={stored} edges={edges} seen={seen} />);
    await act(() => settle());
  };
  const emit = async (event: string, payload: unknown) => {
    await act(async () => {
      fake.emit(event, payload);
      await settle();
    });
  };
  const nodeOf = (id: string) => seen.nodes.find((node) => node.id === id);

  it.each([
    ['creation first', ['nalvo-note-created', 'note-changed']],
    ['change first', ['note-changed', 'nalvo-note-created']],
  ])('should end with the file content when the %s', async (_name, order) => {
    await mount();
    const file = '# Plano\n';
    for (const event of order) {
      await emit(event, event === 'note-changed' ? { workspace_id: WS, node_id: 'note-x', content: file } : created('note-x', file));
    }
    expect(nodeOf('note-x')?.data).toEqual({ id: 'note-x', kind: 'note', label: 'Plano', content: file });
    expect(seen.edges.map((edge) => edge.id)).toEqual(['e-terminal-a-note-x']);
  });

  it('should take a later outside edit of an agent note, and no file is written by the page', async () => {
    await mount();
    await emit('nalvo-note-created', created('note-x', '# Plano\n'));
    await emit('note-changed', { workspace_id: null, node_id: 'note-x', content: 'editado' });
    expect(nodeOf('note-x')?.data.content).toBe('editado');
    expect(fake.callsOf('write_note')).toHaveLength(0);
  });

  it('should add one node for a repeated event, place the next one lower, and ignore other workspaces', async () => {
    await mount();
    await emit('nalvo-note-created', created('note-x', 'a'));
    await emit('nalvo-note-created', created('note-x', 'a'));
    await emit('nalvo-diagram-created', created('diagram-y', '{"boxes":[{"id":"a","text":"A"}]}'));
    await emit('nalvo-html-created', created('html-z', '<p>', 'ws-other'));
    expect(seen.nodes.map((node) => [node.id, node.position, node.width, node.height])).toEqual([
      ['terminal-a', { x: 0, y: 0 }, 480, 320],
      ['note-x', { x: 560, y: 0 }, 480, 320],
      ['diagram-y', { x: 560, y: 72 }, 360, 280],
    ]);
    expect(nodeOf('diagram-y')?.data.content).toEqual({ boxes: [{ id: 'a', text: 'A' }], arrows: [] });
    expect(seen.edges).toHaveLength(2);
  });

  it('should stack an html page, a diagram, a note and a browser from one agent in one column', async () => {
    await mount();
    await emit('nalvo-html-created', created('html-z', '<p>'));
    await emit('nalvo-diagram-created', created('diagram-y', '{}'));
    await emit('nalvo-note-created', created('note-x', 'a'));
    await emit('nalvo-browser-open', { ...created('browser-b', ''), url: 'https://example.com', created: true });
    expect(seen.nodes.slice(1).map((node) => [node.id, node.position])).toEqual([
      ['html-z', { x: 560, y: 0 }],
      ['diagram-y', { x: 560, y: 72 }],
      ['note-x', { x: 560, y: 144 }],
      ['browser-b', { x: 560, y: 216 }],
    ]);
  });

  it('should add a diagram with broken JSON as an empty diagram', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    await mount();
    await emit('nalvo-diagram-created', created('diagram-y', '{ nope'));
    expect(nodeOf('diagram-y')?.data.content).toEqual({ boxes: [], arrows: [] });
    expect(errors.mock.calls[0][0]).toBe('Diagrama criado com JSON invalido (diagram-y):');
  });

  it('should create a browser node, open the window on it and forget it when the window closes', async () => {
    await mount();
    await emit('nalvo-browser-open', { ...created('browser-b', ''), url: 'https://example.com', created: true });
    expect(nodeOf('browser-b')).toMatchObject({ position: { x: 560, y: 0 }, width: 360, height: 200, data: { kind: 'browser', url: 'https://example.com' } });
    expect(fake.callsOf('open_browser_overlay').map((call) => call.args)).toEqual([{ url: 'https://example.com' }]);
    expect(seen.overlay).toEqual({ nodeId: 'browser-b', label: 'Plano', url: 'https://example.com' });
    await emit('browser-closed', null);
    expect(seen.overlay).toBeNull();
    expect(fake.callsOf('close_browser_overlay')).toHaveLength(0);
  });

  it('should navigate a reused browser node without adding a node or an edge', async () => {
    const browser: NodeData = { id: 'browser-b', kind: 'browser', label: 'docs', url: 'https://old' };
    await mount([agent, browser], [{ id: 'e-terminal-a-browser-b', source: 'terminal-a', target: 'browser-b' }]);
    await emit('nalvo-browser-open', { ...created('browser-b', ''), label: 'docs', url: 'https://new', created: false });
    expect(seen.nodes).toHaveLength(2);
    expect(seen.edges).toHaveLength(1);
    expect(nodeOf('browser-b')?.data.url).toBe('https://new');
    expect(fake.callsOf('open_browser_overlay').map((call) => call.args)).toEqual([{ url: 'https://new' }]);
  });

  it('should log a failed open and still store the URL and the target', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    fake.override('open_browser_overlay', () => {
      throw 'sem janela';
    });
    await mount([agent, { id: 'browser-b', kind: 'browser', label: 'docs' }]);
    await emit('nalvo-browser-open', { ...created('browser-b', ''), url: '  https://x  ', created: false });
    expect(errors).toHaveBeenCalledWith('Erro open_browser_overlay[browser-b]:', 'sem janela');
    expect(nodeOf('browser-b')?.data.url).toBe('https://x');
    expect(seen.overlay?.url).toBe('https://x');
  });

  it('should pulse the edges of a pair until the answer arrives', async () => {
    const other: NodeData = { ...agent, id: 'terminal-b', label: 'rev' };
    const edges = [
      { id: 'ab', source: 'terminal-a', target: 'terminal-b' },
      { id: 'ba', source: 'terminal-b', target: 'terminal-a' },
    ];
    await mount([agent, other], edges);
    await emit('nalvo-activity', { source: 'terminal-a', target: 'terminal-b', active: true });
    expect(seen.activeEdgeIds).toEqual(['ab', 'ba']);
    await emit('nalvo-activity', { source: 'terminal-b', target: 'terminal-a', active: false });
    expect(seen.activeEdgeIds).toEqual([]);
  });

  it('should bring stored notes in step with their files at mount', async () => {
    fake.files.set(`notes/${WS}/note-1.md`, 'do arquivo');
    await mount([agent, { id: 'note-1', kind: 'note', label: 'nota-1', content: 'antigo' }, { id: 'note-2', kind: 'note', label: 'nota-2', content: 'só no documento' }]);
    await act(() => settle(30));
    expect(nodeOf('note-1')?.data.content).toBe('do arquivo');
    expect(fake.files.get(`notes/${WS}/note-2.md`)).toBe('só no documento');
  });

  it('should stop listening once unmounted', async () => {
    render(<Screen stored={[agent]} edges={[]} seen={seen} />);
    cleanup();
    await act(() => settle());
    await emit('nalvo-note-created', created('note-x', 'a'));
    expect(seen.nodes.map((node) => node.id)).toEqual(['terminal-a']);
  });
});
