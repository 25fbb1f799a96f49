// A terminal started with a command: Ctrl+C interrupts the command and leaves the user at the shell's prompt.
import { after, describe, it } from 'node:test';
import { makeHome, removeHome, startApp } from '../lib/app.mjs';
import { canvasPage, prepareWorkspace, typeInto, waitForScreen } from '../lib/terminal.mjs';

const home = makeHome();
let app = null;

after(async () => {
  if (app) await app.stop();
  removeHome(home);
});

describe('a terminal started with a command', () => {
  it('keeps its shell when Ctrl+C interrupts the command', async () => {
    // The tick comes from the foreground job, which then sleeps: Ctrl+C lands while it runs.
    prepareWorkspace(home, [['terminal-mbc1loop-ab12', 'relogio', "while :; do sh -c 'echo tick-$((1+1)); exec sleep 5'; done"]]);
    app = await startApp({ home });
    const page = await canvasPage(app);
    await waitForScreen(page, 'relogio', /^tick-2\s*$/m, 'the command running');

    await typeInto(page, 'relogio', '');
    await page.keyboard.down('Control');
    await page.keyboard.press('c');
    await page.keyboard.up('Control');
    // Typed input runs only at a prompt: the loop has to be over and the shell still there.
    await typeInto(page, 'relogio', 'echo a""fter-$((2+3))\n');
    await waitForScreen(page, 'relogio', /^after-5\s*$/m, 'the shell answering after Ctrl+C');
  });
});
