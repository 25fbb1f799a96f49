// Terminal helpers for the end-to-end tests: a prepared data folder, the screen text of a terminal, typing into it.
import fs from 'node:fs';
import path from 'node:path';
import { waitFor } from './app.mjs';

export const WORKSPACE_ID = 'ws-e2e-term-a1b2c3d4';

const shellTerminal = (id, label, command = null) => ({ id, kind: 'terminal', label, cwd: null, command, tool: 'shell', model: null, persona: null, icon: null, memoryEnabled: true, agentSessionId: null });

// Writes an index with one workspace holding the given terminals ([id, label] or [id, label, command])
// and edges between them.
export function prepareWorkspace(home, terminals = [], edges = []) {
  const folder = path.join(home, '.nalvo', 'workspaces');
  fs.mkdirSync(folder, { recursive: true });
  const now = Date.now();
  const index = { version: 1, activeId: WORKSPACE_ID, workspaces: [{ id: WORKSPACE_ID, name: 'Principal', createdAt: now, lastOpened: now }] };
  const document = {
    version: 1,
    nodes: terminals.map(([id, label, command], slot) => ({ data: shellTerminal(id, label, command), position: { x: 80 + 520 * slot, y: 80 }, size: { width: 480, height: 320 } })),
    edges: edges.map(([source, target]) => ({ id: `e-${source}-${target}`, source, target, sourceHandle: 'right', targetHandle: 'left' })),
    viewport: { x: 0, y: 0, zoom: 0.9 },
    sidebarExpanded: true,
    sketchStrokes: [],
  };
  fs.writeFileSync(path.join(folder, 'index.json'), JSON.stringify(index, null, 2));
  fs.writeFileSync(path.join(folder, `${WORKSPACE_ID}.json`), JSON.stringify(document, null, 2));
}

// Writes an index with one workspace `workspaceId` holding the given node records, the canvas
// unpanned and unzoomed.
export function prepareCanvasWorkspace(home, workspaceId, nodes) {
  const folder = path.join(home, '.nalvo', 'workspaces');
  fs.mkdirSync(folder, { recursive: true });
  const now = Date.now();
  const index = { version: 1, activeId: workspaceId, workspaces: [{ id: workspaceId, name: 'Principal', createdAt: now, lastOpened: now }] };
  const document = { version: 1, nodes, edges: [], viewport: { x: 0, y: 0, zoom: 1 }, sidebarExpanded: true, sketchStrokes: [] };
  fs.writeFileSync(path.join(folder, 'index.json'), JSON.stringify(index, null, 2));
  fs.writeFileSync(path.join(folder, `${workspaceId}.json`), JSON.stringify(document, null, 2));
}

// The canvas screen is up once the creation bar is there.
export async function canvasPage(app) {
  const page = await app.mainPage();
  await page.waitForSelector('.creation-bar', { timeout: 30000 });
  return page;
}

// The visible text of the terminal whose header shows `label`.
export function screenText(page, label) {
  return page.evaluate((label) => {
    const node = [...document.querySelectorAll('.react-flow__node')].find((candidate) => candidate.querySelector('.node-label')?.textContent === label);
    const rows = node?.querySelector('.xterm-rows');
    return rows ? [...rows.children].map((row) => row.textContent.replace(/\u00a0/g, ' ')).join('\n') : null;
  }, label);
}

export function waitForScreen(page, label, pattern, what, timeout = 30000) {
  return waitFor(async () => {
    const text = await screenText(page, label);
    return text !== null && pattern.test(text) ? text : null;
  }, what, timeout);
}

// Focuses the terminal's emulator and types `text` as keystrokes.
export async function typeInto(page, label, text) {
  const nodes = await page.$$('.react-flow__node');
  for (const node of nodes) {
    const name = await node.$eval('.node-label', (element) => element.textContent).catch(() => null);
    if (name !== label) continue;
    await (await node.$('.terminal-body')).click();
    await page.keyboard.type(text);
    return;
  }
  throw new Error(`no terminal labelled ${label}`);
}

export function nodeLabels(page) {
  return page.$$eval('.react-flow__node .node-label', (labels) => labels.map((label) => label.textContent));
}

export function readWorkspaceDocument(home) {
  try {
    return JSON.parse(fs.readFileSync(path.join(home, '.nalvo', 'workspaces', `${WORKSPACE_ID}.json`), 'utf8'));
  } catch {
    return null;
  }
}

// Opens the new-terminal dialog with Ctrl+T.
export async function openTerminalDialog(page) {
  await page.keyboard.down('Control');
  await page.keyboard.press('t');
  await page.keyboard.up('Control');
  await page.waitForSelector('[aria-label="Criar novo terminal"]', { timeout: 10000 });
}
