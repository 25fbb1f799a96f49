// Keys pressed on the empty canvas with the real X keyboard: they change no note and move no focus.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { makeHome, removeHome, startApp, waitFor } from '../lib/app.mjs';
import { canvasPage, prepareCanvasWorkspace } from '../lib/terminal.mjs';
import { realKeys, realPointer } from '../lib/x11_pointer.mjs';

const WORKSPACE_ID = 'ws-e2e-keys-a1b2c3d4';
const home = makeHome();
let app = null;
let page = null;

// One note at a known place.
const NOTE = { data: { id: 'note-a', kind: 'note', label: 'nota-a', content: 'inicio' }, position: { x: 60, y: 40 }, size: { width: 480, height: 320 } };

before(async () => {
  prepareCanvasWorkspace(home, WORKSPACE_ID, [NOTE]);
  app = await startApp({ home });
  page = await canvasPage(app);
  await page.waitForSelector('.react-flow__node[data-id="note-a"] .ProseMirror');
  // Every key that reaches the page, so each step knows its keys arrived and were handled.
  await page.evaluate(() => {
    window.__keys = [];
    const record = (event) => window.__keys.push(`${event.type}:${event.ctrlKey ? 'ctrl+' : ''}${event.key}`);
    window.addEventListener('keydown', record, true);
    window.addEventListener('keyup', record, true);
  });
});

after(async () => {
  if (app) await app.stop();
  removeHome(home);
});

const noteText = () => page.$eval('.react-flow__node[data-id="note-a"] .ProseMirror', (editor) => editor.textContent);
const focusInNote = () => page.evaluate(() => !!document.activeElement?.closest('.react-flow__node[data-id="note-a"]'));
const keyArrived = (seen) =>
  waitFor(() => page.evaluate((seen) => window.__keys.includes(seen), seen), `${seen} to reach the page`, 10000, 50).catch(async (error) => {
    throw new Error(`${error.message}; keys seen: ${await page.evaluate(() => window.__keys.join(' '))}`);
  });

describe('keys on the empty canvas', () => {
  it('undo there leaves the text typed in a note, and the next Delete does not edit it', async () => {
    const pointer = await realPointer(page, app.x11);
    const keys = realKeys(app.x11);
    const spots = await page.evaluate(() => {
      const line = document.querySelector('.react-flow__node[data-id="note-a"] .ProseMirror p').getBoundingClientRect();
      const note = document.querySelector('.react-flow__node[data-id="note-a"]').getBoundingClientRect();
      const empty = { x: Math.round((note.right + window.innerWidth) / 2), y: Math.round(window.innerHeight / 2) };
      const under = document.elementFromPoint(empty.x, empty.y);
      return { line: { x: line.left + 20, y: line.top + line.height / 2 }, empty, emptyIsPane: !!under?.closest('.react-flow__pane') };
    });
    assert.ok(spots.emptyIsPane, 'the spot beside the note is the empty canvas');

    await pointer.click(spots.line);
    await waitFor(focusInNote, 'the note editor to take the focus');
    keys.press('End');
    keys.type(' fim');
    await waitFor(async () => (await noteText()) === 'inicio fim', 'the typed text in the note');

    await pointer.click(spots.empty);
    await waitFor(async () => !(await focusInNote()), 'the focus to leave the note');
    keys.press('ctrl+z');
    await keyArrived('keyup:z');
    keys.press('Delete');
    // A key's default action is done before its release is dispatched.
    await keyArrived('keyup:Delete');

    assert.equal(await noteText(), 'inicio fim');
    assert.equal(await focusInNote(), false, 'the focus stays out of the note');
  });
});
