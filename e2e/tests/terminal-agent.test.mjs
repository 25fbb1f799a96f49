// An agent profile card starts the agent tool with its persona file written before the terminal starts.
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { makeHome, removeHome, startApp, waitFor } from '../lib/app.mjs';
import { canvasPage, nodeLabels, openTerminalDialog, prepareWorkspace, readWorkspaceDocument, screenText, waitForScreen } from '../lib/terminal.mjs';

const home = makeHome();
let app = null;

// The fake claude prints what it was given and the first line of the persona file, as it sees it on start.
fs.writeFileSync(
  path.join(home, 'fake-bin', 'claude'),
  '#!/bin/sh\nfor a in "$@"; do echo "arg=[$a]"; done\nwhile [ $# -gt 0 ]; do\n  if [ "$1" = --append-system-prompt-file ]; then echo "persona=[$(head -n 1 "$2")]"; fi\n  shift\ndone\n',
);
fs.chmodSync(path.join(home, 'fake-bin', 'claude'), 0o755);
// The fake claude is found only through the application's own PATH (fake-bin), although terminals
// start login shells whose system profile replaces PATH.

after(async () => {
  if (app) await app.stop();
  removeHome(home);
});

describe('an agent profile card', () => {
  it('starts claude with the role model, a session id and the persona file', async () => {
    prepareWorkspace(home);
    app = await startApp({ home });
    const page = await canvasPage(app);

    await openTerminalDialog(page);
    await page.click('[title="Implementa código seguindo os padrões do projeto"]');
    assert.equal(await page.$eval('[placeholder="Ex: revisor-canvas, coder-1, planejador"]', (field) => field.value), 'Dev');
    await page.click('.dialog .btn-primary');
    await waitFor(async () => (await nodeLabels(page)).includes('Dev'), 'the Dev terminal');

    const node = await waitFor(() => readWorkspaceDocument(home)?.nodes.find((entry) => entry.data.label === 'Dev'), 'the saved node');
    const { id, agentSessionId, command } = node.data;
    const personaPath = path.join(home, '.nalvo', 'personas', `${id}.md`);
    assert.equal(command, `claude --model claude-sonnet-4-6 --append-system-prompt-file "$HOME/.nalvo/personas/${id}.md" --system-prompt-snapshot off`);
    assert.match(agentSessionId, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);

    const screen = await waitForScreen(page, 'Dev', /persona=\[/, 'the fake agent output').catch(async (error) => {
      throw new Error(`${error.message}: ${JSON.stringify(await screenText(page, 'Dev'))}`);
    });
    // Long arguments wrap onto the next screen row; none holds a line break of its own.
    const args = [...screen.matchAll(/arg=\[([^\]]*)\]/g)].map((match) => match[1].replace(/\n/g, ''));
    assert.deepEqual(args, ['--session-id', agentSessionId, '--model', 'claude-sonnet-4-6', '--append-system-prompt-file', personaPath, '--system-prompt-snapshot', 'off']);
    assert.match(screen.replace(/\n/g, ''), /persona=\[Você é um desenvolvedor focado em implementar com qualidade\.\]/);

    const persona = fs.readFileSync(personaPath, 'utf8');
    assert.match(persona, /## Sua memoria persistente/);
    assert.ok(persona.includes(path.join(home, '.nalvo', 'memory', 'ws-e2e-term-a1b2c3d4', id, 'MEMORY.md')));
    assert.ok(persona.endsWith('envie so o contexto necessario, nao um despejo.'));
  });
});
