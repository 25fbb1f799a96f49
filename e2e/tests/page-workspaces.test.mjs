// The page in the real program: first start, a note that survives a restart, and which sessions a switch closes.
import { after, afterEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { makeHome, removeHome, startApp, waitFor } from '../lib/app.mjs';

const homes = [];
let app = null;

after(async () => {
  await stopApp();
  for (const home of homes) removeHome(home);
});

async function stopApp() {
  if (app) await app.stop();
  app = null;
}

function freshHome() {
  const home = makeHome();
  homes.push(home);
  return home;
}

const dataPath = (home, ...parts) => path.join(home, '.nalvo', ...parts);

function readJson(file) {
  try {
    return JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch {
    return null;
  }
}

const readIndex = (home) => readJson(dataPath(home, 'workspaces', 'index.json'));

// The canvas screen is up once the creation bar is there.
async function canvasPage(started) {
  const page = await started.mainPage();
  await page.waitForSelector('.creation-bar', { timeout: 30000 });
  return page;
}

async function nodeLabels(page) {
  return page.$$eval('.react-flow__node .node-label', (labels) => labels.map((label) => label.textContent));
}

afterEach(stopApp);

describe('first start', () => {
  it('creates the workspace "Principal" with the empty document and shows it', async () => {
    const home = freshHome();
    app = await startApp({ home });
    const page = await canvasPage(app);
    const index = await waitFor(() => readIndex(home), 'index.json');
    assert.equal(index.version, 1);
    assert.equal(index.workspaces.length, 1);
    assert.equal(index.workspaces[0].name, 'Principal');
    assert.equal(index.activeId, index.workspaces[0].id);
    assert.match(index.activeId, /^ws-[0-9a-z]+-[0-9a-z]{1,8}$/);
    const document = readJson(dataPath(home, 'workspaces', `${index.activeId}.json`));
    assert.deepEqual(document, { version: 1, nodes: [], edges: [], viewport: null, sidebarExpanded: true, sketchStrokes: [] });
    assert.equal(await page.$eval('.ws-item.active .ws-name', (name) => name.textContent), 'Principal');
    assert.equal(await page.$eval('.empty-title', (title) => title.textContent), 'Nenhum node aberto');
  });
});

describe('a note placed with the creation bar', () => {
  it('is saved with its file and is back after a restart', async () => {
    const home = freshHome();
    app = await startApp({ home });
    let page = await canvasPage(app);
    const { activeId } = await waitFor(() => readIndex(home), 'index.json');

    await page.click('.creation-btn[aria-label="Nota"]');
    await page.waitForSelector('.placement-overlay');
    const box = await page.$eval('.placement-overlay', (overlay) => {
      const rect = overlay.getBoundingClientRect();
      return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
    });
    await page.mouse.move(box.x, box.y);
    await page.mouse.down();
    await page.mouse.up();
    await waitFor(async () => (await nodeLabels(page)).includes('nota-1'), 'the note on the canvas');

    const saved = await waitFor(() => {
      const document = readJson(dataPath(home, 'workspaces', `${activeId}.json`));
      return document?.nodes.find((node) => node.data.label === 'nota-1') ? document : null;
    }, 'the note in the workspace file', 20000);
    const note = saved.nodes.find((node) => node.data.label === 'nota-1');
    assert.equal(note.data.kind, 'note');
    assert.deepEqual(Object.keys(note), ['data', 'position', 'size']);
    assert.deepEqual(note.size, { width: 280, height: 200 });
    const notePath = dataPath(home, 'notes', activeId, `${note.data.id}.md`);
    await waitFor(() => fs.existsSync(notePath), 'the note file');
    assert.equal(fs.readFileSync(notePath, 'utf8'), '# Nota\n\nEscreva aqui em **markdown**.\n\n- item 1\n- item 2\n');

    await stopApp();
    app = await startApp({ home });
    page = await canvasPage(app);
    await waitFor(async () => (await nodeLabels(page)).includes('nota-1'), 'the note after the restart');
    assert.equal(readIndex(home).workspaces.length, 1);
  });
});

describe('switching workspaces', () => {
  it('closes the sessions of the workspaces beyond the three most recently opened', async () => {
    const home = freshHome();
    app = await startApp({ home });
    const page = await canvasPage(app);
    await waitFor(() => readIndex(home), 'index.json');

    // Three more workspaces, each made active in turn: Principal is now the oldest.
    for (const name of ['Segundo', 'Terceiro', 'Quarto']) {
      await page.click('.sidebar-icon-btn[aria-label="Novo workspace"]');
      const field = await page.waitForSelector('.dialog input.dialog-input');
      await field.evaluate((input) => {
        input.focus();
        input.select();
      });
      await field.type(name);
      await page.keyboard.press('Enter');
      await waitFor(() => readIndex(home)?.workspaces.some((entry) => entry.name === name && readIndex(home).activeId === entry.id), `workspace ${name}`);
      await page.waitForSelector('.creation-bar');
    }
    const entries = readIndex(home).workspaces;
    assert.deepEqual(entries.map((entry) => entry.name), ['Principal', 'Segundo', 'Terceiro', 'Quarto']);

    // One live session per workspace.
    for (const entry of entries) {
      const answer = await app.invoke('ensure_pty', { id: `term-${entry.id}`, workspaceId: entry.id });
      assert.equal(answer.ok, true, JSON.stringify(answer));
    }

    // Back to Principal: the newest are Principal, Quarto and Terceiro, so Segundo's sessions close.
    const principal = entries[0];
    const segundo = entries[1];
    await page.evaluate((name) => {
      const button = [...document.querySelectorAll('.ws-name')].find((candidate) => candidate.textContent === name);
      button.click();
    }, 'Principal');
    await waitFor(() => readIndex(home)?.activeId === principal.id, 'Principal active in the index');
    await app.waitForOutput(new RegExp(`\\[close_workspace_ptys:${segundo.id}\\] 1 PTY\\(s\\) encerrados`), 20000);

    for (const entry of entries) {
      const answer = await app.invoke('ensure_pty', { id: `term-${entry.id}`, workspaceId: entry.id });
      assert.equal(answer.ok, true, JSON.stringify(answer));
      assert.equal(answer.value.reattached, entry.id !== segundo.id, `${entry.name}: ${JSON.stringify(answer.value)}`);
    }
    for (const entry of entries.filter((candidate) => candidate.id !== segundo.id)) {
      assert.doesNotMatch(app.stdout, new RegExp(`\\[close_workspace_ptys:${entry.id}\\]`));
    }
  });
});
