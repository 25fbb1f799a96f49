// A shell terminal made from the dialog runs commands, and a reloaded page shows its scrollback.
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { makeHome, removeHome, startApp, waitFor } from '../lib/app.mjs';
import { canvasPage, nodeLabels, openTerminalDialog, prepareWorkspace, readWorkspaceDocument, typeInto, waitForScreen } from '../lib/terminal.mjs';

const home = makeHome();
let app = null;

after(async () => {
  if (app) await app.stop();
  removeHome(home);
});

describe('a shell terminal', () => {
  it('is created from the dialog, runs `echo ok` and keeps its output across a reload', async () => {
    prepareWorkspace(home);
    app = await startApp({ home });
    let page = await canvasPage(app);

    await openTerminalDialog(page);
    await page.type('[placeholder="Ex: revisor-canvas, coder-1, planejador"]', 'meu-shell');
    await page.keyboard.press('Enter');
    await waitFor(async () => (await nodeLabels(page)).includes('meu-shell'), 'the new terminal');
    assert.equal(await page.$('[aria-label="Criar novo terminal"]'), null, 'the dialog closes');

    const saved = await waitFor(() => readWorkspaceDocument(home)?.nodes.find((node) => node.data.label === 'meu-shell'), 'the saved node');
    assert.deepEqual(Object.keys(saved.data), ['id', 'kind', 'label', 'cwd', 'command', 'tool', 'model', 'persona', 'icon', 'memoryEnabled', 'agentSessionId']);
    assert.equal(saved.data.command, null);
    assert.match(saved.data.id, /^terminal-[0-9a-z]+-[0-9a-z]{1,4}$/);

    await waitForScreen(page, 'meu-shell', /[$#]\s*$/m, 'the shell prompt');
    await typeInto(page, 'meu-shell', 'echo o""k\n');
    await waitForScreen(page, 'meu-shell', /^ok\s*$/m, 'the output of echo');

    await page.reload();
    page = await canvasPage(app);
    const again = await waitForScreen(page, 'meu-shell', /^ok\s*$/m, 'the scrollback after the reload');
    assert.match(again, /echo o""k/);
    assert.match(app.stdout, new RegExp(`\\[ensure_pty:${saved.data.id}\\] reattach`));
  });
});
