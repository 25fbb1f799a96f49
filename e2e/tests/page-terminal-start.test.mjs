// Restored terminals at start: each session's first resize waits for the session, so nothing fails in the log.
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { makeHome, removeHome, startApp, waitFor } from '../lib/app.mjs';
import { canvasPage, prepareWorkspace, waitForScreen } from '../lib/terminal.mjs';

const home = makeHome();
let app = null;

after(async () => {
  if (app) await app.stop();
  removeHome(home);
});

describe('restored terminals', () => {
  it('start without a resize_pty failure in the page log', async () => {
    prepareWorkspace(home, [['terminal-e2e-0001', 'alfa'], ['terminal-e2e-0002', 'beta']], []);
    app = await startApp({ home });
    const page = await canvasPage(app);
    for (const label of ['alfa', 'beta']) await waitForScreen(page, label, /[$#]\s*$/m, `the prompt of ${label}`);
    // The page's console reaches the program's standard error as "js:" lines.
    await page.evaluate(() => console.error('e2e: terminals up'));
    await waitFor(() => app.stderr.includes('e2e: terminals up'), 'the page log on standard error');
    assert.doesNotMatch(app.stderr, /Erro resize_pty/);
  });
});
