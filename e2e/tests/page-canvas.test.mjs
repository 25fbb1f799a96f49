// The canvas in the engine's own Chromium: resize handles on the corners, a new node drawn on top,
// placement drags released over the bars with the real X mouse, and dialogs over it drawn without
// their blur where the page is composed by the CPU (as under Xvfb).
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { makeHome, removeHome, startApp, waitFor } from '../lib/app.mjs';
import { canvasPage, prepareCanvasWorkspace } from '../lib/terminal.mjs';
import { realPointer } from '../lib/x11_pointer.mjs';

const WORKSPACE_ID = 'ws-e2e-canvas-a1b2c3d4';
const home = makeHome();
let app = null;
let page = null;

// One note at a known place.
const NOTE = { data: { id: 'note-a', kind: 'note', label: 'nota-a', content: '# A' }, position: { x: 60, y: 40 }, size: { width: 600, height: 420 } };

before(async () => {
  prepareCanvasWorkspace(home, WORKSPACE_ID, [NOTE]);
  app = await startApp({ home });
  page = await canvasPage(app);
  await page.waitForSelector('.react-flow__node[data-id="note-a"]');
});

after(async () => {
  if (app) await app.stop();
  removeHome(home);
});

const nodeIds = () => page.$$eval('.react-flow__node', (nodes) => nodes.map((node) => node.dataset.id));

async function selectNoteA() {
  await page.click('.react-flow__node[data-id="note-a"] .node-header');
  await page.waitForSelector('.react-flow__node[data-id="note-a"].selected');
}

async function centreOf(selector) {
  const box = await (await page.waitForSelector(selector)).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

describe('the canvas in the engine', () => {
  it('centres the resize handles of the selected node on its corners', async () => {
    await selectNoteA();
    const offsets = await page.$eval('.react-flow__node[data-id="note-a"]', (node) => {
      const box = node.getBoundingClientRect();
      return [...node.querySelectorAll('.react-flow__resize-control.handle')].map((handle) => {
        const rect = handle.getBoundingClientRect();
        const corner = {
          x: handle.classList.contains('left') ? box.left : box.right,
          y: handle.classList.contains('top') ? box.top : box.bottom,
        };
        return { handle: handle.className, dx: rect.left + rect.width / 2 - corner.x, dy: rect.top + rect.height / 2 - corner.y };
      });
    });
    assert.equal(offsets.length, 4, JSON.stringify(offsets));
    for (const { handle, dx, dy } of offsets) {
      assert.ok(Math.abs(dx) <= 1 && Math.abs(dy) <= 1, `${handle} sits ${dx},${dy} px off its corner`);
    }
  });

  it('draws a note made with Ctrl+N above the selected node it overlaps', async () => {
    await selectNoteA();
    await page.keyboard.down('Control');
    await page.keyboard.press('n');
    await page.keyboard.up('Control');
    const created = await waitFor(async () => (await nodeIds()).find((id) => id !== 'note-a'), 'the new note');

    const onTop = await page.evaluate((createdId) => {
      const box = (id) => document.querySelector(`.react-flow__node[data-id="${id}"]`).getBoundingClientRect();
      const a = box('note-a');
      const b = box(createdId);
      const left = Math.max(a.left, b.left);
      const right = Math.min(a.right, b.right);
      const top = Math.max(a.top, b.top);
      const bottom = Math.min(a.bottom, b.bottom);
      const hit = document.elementFromPoint((left + right) / 2, (top + bottom) / 2);
      return { overlaps: right > left && bottom > top, shown: hit?.closest('.react-flow__node')?.dataset.id ?? null };
    }, created);
    assert.ok(onTop.overlaps, 'the new note overlaps note-a');
    assert.equal(onTop.shown, created);
    assert.equal(await page.$('.react-flow__node[data-id="note-a"].selected'), null);
  });

  for (const [where, target, offset] of [
    ['the creation bar', '.creation-btn[aria-label="Texto"]', { x: -320, y: 260 }],
    ['the minimap button', '.minimap-toggle', { x: -320, y: -260 }],
  ]) {
    it(`ends a placement drag released over ${where}`, async () => {
      const before = await nodeIds();
      await page.click('.creation-btn[aria-label="Nota"]');
      await page.waitForSelector('.placement-overlay');
      const to = await centreOf(target);
      const from = { x: to.x + offset.x, y: to.y + offset.y };
      const pointer = await realPointer(page, app.x11);
      await pointer.drag(from, to);

      await waitFor(async () => (await page.$('.placement-overlay')) === null, 'the placement to end', 5000);
      const created = await waitFor(async () => (await nodeIds()).find((id) => !before.includes(id)), 'the placed note');
      // The note fills the dragged rectangle: the canvas is unpanned and unzoomed.
      const box = await (await page.$(`.react-flow__node[data-id="${created}"]`)).boundingBox();
      const expected = { x: Math.min(from.x, to.x), y: Math.min(from.y, to.y), width: Math.abs(offset.x), height: Math.abs(offset.y) };
      for (const key of ['x', 'y', 'width', 'height']) assert.ok(Math.abs(box[key] - expected[key]) <= 2, `${key}: ${box[key]} against ${expected[key]}`);
      // The release belonged to the gesture: the button under it did not act as well.
      assert.equal(await page.$('.placement-overlay'), null);
      assert.equal(await page.$('.react-flow__minimap'), null);
    });
  }

  it('draws the dialog backdrop without its blur under the software scene graph', async () => {
    assert.equal(await page.evaluate(() => window.__NALVO_SHELL__.softwareRendering), true, 'the shell says the page is drawn by the CPU');
    await page.keyboard.down('Control');
    await page.keyboard.press('t');
    await page.keyboard.up('Control');
    const backdrop = await page.waitForSelector('.dialog-backdrop');
    assert.equal(await backdrop.evaluate((element) => getComputedStyle(element).backdropFilter), 'none');
    await page.click('.dialog-actions .btn-secondary');
    await waitFor(async () => (await page.$('.dialog-backdrop')) === null, 'the dialog to close', 5000);
  });
});
