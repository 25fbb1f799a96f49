// Closing the window right after typing in a note: the page sends its pending write first, the shell waits
// for it, so the note file has the text and the next start shows it.
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { closeWindow, makeHome, removeHome, startApp, waitFor } from '../lib/app.mjs';
import { canvasPage } from '../lib/terminal.mjs';

const WORKSPACE_ID = 'ws-e2e-close-a1b2c3d4';
const home = makeHome();
let app = null;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function prepareWorkspace() {
  const folder = path.join(home, '.nalvo', 'workspaces');
  fs.mkdirSync(folder, { recursive: true });
  const now = Date.now();
  const index = { version: 1, activeId: WORKSPACE_ID, workspaces: [{ id: WORKSPACE_ID, name: 'Principal', createdAt: now, lastOpened: now }] };
  const document = { version: 1, nodes: [], edges: [], viewport: { x: 0, y: 0, zoom: 1 }, sidebarExpanded: true, sketchStrokes: [] };
  fs.writeFileSync(path.join(folder, 'index.json'), JSON.stringify(index, null, 2));
  fs.writeFileSync(path.join(folder, `${WORKSPACE_ID}.json`), JSON.stringify(document, null, 2));
}

// Real X keys on the program's display, as the user types them.
function xdotool({ display, authority }, args) {
  const result = spawnSync('xdotool', args, { encoding: 'utf8', env: { ...process.env, DISPLAY: display, XAUTHORITY: authority } });
  if (result.status !== 0) throw new Error(`xdotool ${args.join(' ')} failed: ${result.stderr}${result.error || ''}`);
}

// The text of every note file of the workspace, by file name.
function noteFiles() {
  const folder = path.join(home, '.nalvo', 'notes', WORKSPACE_ID);
  if (!fs.existsSync(folder)) return {};
  return Object.fromEntries(fs.readdirSync(folder).filter((name) => name.endsWith('.md')).map((name) => [name, fs.readFileSync(path.join(folder, name), 'utf8')]));
}

after(async () => {
  if (app) await app.stop();
  removeHome(home);
});

describe('closing the window', () => {
  it('keeps note text typed just before the window manager closes it', async () => {
    prepareWorkspace();
    app = await startApp({ home });
    let page = await canvasPage(app);
    await page.click('.react-flow__pane');
    await page.keyboard.down('Control');
    await page.keyboard.press('n');
    await page.keyboard.up('Control');
    const note = await waitFor(() => page.$eval('.react-flow__node', (node) => node.dataset.id).catch(() => null), 'the new note');
    await waitFor(() => Object.keys(noteFiles()).length === 1, 'the new note file');
    await page.focus(`.react-flow__node[data-id="${note}"] .note-editor [contenteditable]`);
    await waitFor(() => page.evaluate(() => Boolean(document.activeElement?.closest('.note-editor'))), 'the note editor to have the focus');
    xdotool(app.x11, ['search', '--name', '^Nalvo$', 'windowfocus', '--sync']);
    xdotool(app.x11, ['type', '--delay', '20', 'PERDIDO']);
    await sleep(100);
    closeWindow(app.x11, 'Nalvo');
    await waitFor(() => app.run.exited, 'the program to end', 30000);
    assert.deepEqual(app.run.exited, { code: 0, signal: null });
    assert.match(Object.values(noteFiles())[0], /PERDIDO/);
    await app.stop();

    app = await startApp({ home });
    page = await canvasPage(app);
    await waitFor(() => page.$eval(`.react-flow__node[data-id="${note}"]`, (node) => node.textContent.includes('PERDIDO')).catch(() => false), 'the note to keep its text');
  });
});
