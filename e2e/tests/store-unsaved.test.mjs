// Workspace files the store cannot read: one that can be kept beside it goes on being saved, one
// that cannot shows the user, over the canvas, that the workspace is not being saved.
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { makeHome, removeHome, startApp, waitFor } from '../lib/app.mjs';

const NOT_SAVED = 'Este workspace não está sendo salvo: o que você fizer aqui será perdido ao fechar o Nalvo.';
const LATIN1_DOCUMENT = Buffer.from('{"nodes":[],"edges":[],"label":"caf\xe9"}', 'latin1');

let app = null;
const home = makeHome();
after(async () => {
  if (app) await app.stop();
  removeHome(home);
});

const workspaces = path.join(home, '.nalvo', 'workspaces');
const entry = (id, name) => ({ id, name, createdAt: 1, lastOpened: 1 });

function readJson(file) {
  try {
    return JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch {
    return null;
  }
}

async function noticeText(page) {
  return page.$eval('.not-saved-notice', (notice) => notice.textContent).catch(() => null);
}

describe('a workspace file the store cannot read', () => {
  it('warns over the canvas when no copy can be kept, and keeps saving once the copy is kept', async () => {
    fs.mkdirSync(path.join(workspaces, 'ws-folder.json', 'inside'), { recursive: true }); // neither readable nor copyable
    fs.writeFileSync(path.join(workspaces, 'ws-latin.json'), LATIN1_DOCUMENT); // not UTF-8
    const index = { version: 1, activeId: 'ws-folder', workspaces: [entry('ws-folder', 'Pasta'), entry('ws-latin', 'Latin')] };
    fs.writeFileSync(path.join(workspaces, 'index.json'), JSON.stringify(index, null, 2));

    app = await startApp({ home });
    const page = await app.mainPage();
    await page.waitForSelector('.creation-bar', { timeout: 30000 });
    await page.click('[aria-label="Recolher menu"]'); // a change the workspace would save
    const shown = await waitFor(() => noticeText(page), 'the not-saved notice');
    assert.match(shown, new RegExp(`${NOT_SAVED}$`));
    assert.ok(fs.statSync(path.join(workspaces, 'ws-folder.json')).isDirectory());

    await page.click('[aria-label="Expandir menu"]');
    await page.evaluate(() => [...document.querySelectorAll('.ws-name')].find((name) => name.textContent === 'Latin').click());
    await waitFor(() => readJson(path.join(workspaces, 'index.json'))?.activeId === 'ws-latin', 'Latin active');
    await page.waitForSelector('.creation-bar');
    await page.click('[aria-label="Recolher menu"]');
    await waitFor(() => readJson(path.join(workspaces, 'ws-latin.json'))?.sidebarExpanded === false, 'the Latin workspace saved');
    const copies = fs.readdirSync(workspaces).filter((name) => /^ws-latin\.json\.invalid-\d+$/.test(name));
    assert.equal(copies.length, 1, fs.readdirSync(workspaces).join(', '));
    assert.deepEqual(fs.readFileSync(path.join(workspaces, copies[0])), LATIN1_DOCUMENT);
    assert.equal(await noticeText(page), null);
  });
});
