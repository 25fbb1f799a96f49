// Preview build only: an in-memory shell with a sample workspace, to look at the page in a plain browser.
import { createFakeShell } from '../test/fakeShell';

const now = Date.now();
const index = {
  version: 1,
  activeId: 'ws-preview-a',
  workspaces: [
    { id: 'ws-preview-a', name: 'Principal', createdAt: now, lastOpened: now },
    { id: 'ws-preview-b', name: 'Projeto X', createdAt: now, lastOpened: now - 1 },
    { id: 'ws-preview-c', name: 'Vazio', createdAt: now, lastOpened: now - 2 },
  ],
};
const sample = {
  version: 1,
  nodes: [
    { data: { id: 'terminal-a', kind: 'terminal', label: 'term-1', cwd: '~/repo', command: 'claude', tool: 'claude', model: null, persona: null, icon: null, memoryEnabled: true, agentSessionId: null }, position: { x: 60, y: 100 }, size: { width: 480, height: 320 } },
    { data: { id: 'note-a', kind: 'note', label: 'nota-1', content: '# Nota\n\nEscreva aqui em **markdown**.\n' }, position: { x: 620, y: 80 }, size: { width: 280, height: 200 } },
    { data: { id: 'text-a', kind: 'text', label: 'texto-1', content: 'Plano da sprint' }, position: { x: 640, y: 330 }, size: { width: 220, height: 64 } },
    { data: { id: 'diagram-a', kind: 'diagram', label: 'diagrama-1', content: { boxes: [{ id: 'a', text: 'Início' }, { id: 'b', text: 'Fim' }], arrows: [{ from: 'a', to: 'b' }] } }, position: { x: 620, y: 430 }, size: { width: 360, height: 280 } },
  ],
  edges: [{ id: 'xy-edge__terminal-aright-note-aleft', source: 'terminal-a', target: 'note-a', sourceHandle: 'right', targetHandle: 'left' }],
  viewport: null,
  sidebarExpanded: true,
  sketchStrokes: [{ points: [[120, 480], [180, 520], [260, 500], [330, 540]], color: '#f472b6', width: 4 }],
};
const params = new URLSearchParams(location.search);
const files: Record<string, string> = params.has('first-start')
  ? {}
  : {
      'workspaces/index.json': JSON.stringify(index, null, 2),
      'workspaces/ws-preview-a.json': JSON.stringify(sample, null, 2),
      'memory/ws-preview-a/terminal-a/MEMORY.md': '- prefere testes pequenos',
    };
const fake = createFakeShell(files);
window.__NALVO_SHELL__ = fake.api;
(window as unknown as { __previewShell: typeof fake }).__previewShell = fake;
