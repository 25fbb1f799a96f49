// An edge drawn on the canvas between two terminals reaches the bridge's graph: `nalvo list` sees the neighbour.
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { makeHome, removeHome, startApp, waitFor } from '../lib/app.mjs';
import { canvasPage, prepareWorkspace, readWorkspaceDocument, typeInto, waitForScreen } from '../lib/terminal.mjs';

const home = makeHome();
let app = null;

after(async () => {
  if (app) await app.stop();
  removeHome(home);
});

async function centreOf(page, selector) {
  const element = await page.waitForSelector(selector, { timeout: 10000 });
  const box = await element.boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

describe('drawing an edge', () => {
  it('connects two terminals for the bridge', async () => {
    prepareWorkspace(home, [['terminal-e2e-0001', 'alfa'], ['terminal-e2e-0002', 'beta']], []);
    app = await startApp({ home });
    const page = await canvasPage(app);
    await waitForScreen(page, 'alfa', /[$#]\s*$/m, 'the prompt of alfa');

    // Without an edge alfa has nobody to talk to.
    await typeInto(page, 'alfa', 'nalvo list\n');
    const lonely = await waitForScreen(page, 'alfa', /Você é: alfa[\s\S]*[$#]\s*$/m, 'the first list');
    assert.doesNotMatch(lonely, /- beta \(/);

    // Select alfa, enter connect mode and drag from its right handle to beta's left one.
    await page.click('.react-flow__node[data-id="terminal-e2e-0001"] .node-header');
    await page.click('[aria-label="Conectar a outro node"]');
    const from = await centreOf(page, '.react-flow__node[data-id="terminal-e2e-0001"] .react-flow__handle[data-handleid="right"]');
    const to = await centreOf(page, '.react-flow__node[data-id="terminal-e2e-0002"] .react-flow__handle[data-handleid="left"]');
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 12 });
    await page.mouse.up();

    const document = await waitFor(() => {
      const saved = readWorkspaceDocument(home);
      return saved && saved.edges.length === 1 ? saved : null;
    }, 'the edge in the workspace file', 15000);
    assert.equal(document.edges[0].source, 'terminal-e2e-0001');
    assert.equal(document.edges[0].target, 'terminal-e2e-0002');

    await typeInto(page, 'alfa', 'clear; nalvo list\n');
    await waitForScreen(page, 'alfa', /- beta \(terminal-e2e-0002\)/, 'beta among the neighbours');
  });
});
