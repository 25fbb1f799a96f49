// Two connected shell terminals: `nalvo send` typed in one is shown in the other, at its prompt, with its request
// header, and not typed there.
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { makeHome, removeHome, startApp } from '../lib/app.mjs';
import { canvasPage, prepareWorkspace, typeInto, waitForScreen } from '../lib/terminal.mjs';

const home = makeHome();
let app = null;

after(async () => {
  if (app) await app.stop();
  removeHome(home);
});

describe('two connected terminals', () => {
  it('show `nalvo send` from one in the other', async () => {
    prepareWorkspace(home, [['terminal-e2e-0001', 'alfa'], ['terminal-e2e-0002', 'beta']], [['terminal-e2e-0001', 'terminal-e2e-0002']]);
    app = await startApp({ home });
    const page = await canvasPage(app);
    await waitForScreen(page, 'alfa', /[$#]\s*$/m, 'the prompt of alfa');
    await waitForScreen(page, 'beta', /[$#]\s*$/m, 'the prompt of beta');

    await typeInto(page, 'alfa', 'nalvo send beta "ola do alfa"\n');
    // The header, the message and the notice can reach the screen in separate pieces: wait for all.
    await waitForScreen(page, 'beta', /\[nalvo\] Request from "alfa"[\s\S]*ola do alfa/, 'the request in beta');
    await waitForScreen(page, 'beta', /mensagem mostrada, não digitada/, 'the notice that it was shown in beta');
    // The prompt that follows the command's own line, so its answer is on the screen.
    const sender = await waitForScreen(page, 'alfa', /nalvo send beta[^\n]*\n[\s\S]*[$#]\s*$/, 'the prompt of alfa after sending');
    assert.doesNotMatch(sender, /token inválido|não encontrado/);
    assert.match(sender, /mostrada em "beta", não digitada/);
  });
});
