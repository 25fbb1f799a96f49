// A page whose code is paused in the debugger holds back no terminal it does not draw: one in another
// workspace prints to its end meanwhile, and shows that end once its workspace is opened.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { makeHome, removeHome, startApp, waitFor } from '../lib/app.mjs';
import { canvasPage, waitForScreen } from '../lib/terminal.mjs';

const SHOWN = 'ws-e2e-pause-shown1';
const OTHER = 'ws-e2e-pause-other1';
const LINES = 200000; // of 21 bytes: 4 MB, far past what the way to the page holds
const home = makeHome();
const files = (name) => path.join(home, name);
let app;
let page;
let debuggerSession;

// Prints `count` numbered lines once the gate exists, then notes that it is done and prints an end line.
const WRITER = `import os, sys, time
count, gate, done = int(sys.argv[1]), sys.argv[2], sys.argv[3]
while not os.path.exists(gate):
    time.sleep(0.05)
for start in range(0, count, 512):
    sys.stdout.write(''.join('%08dxxxxxxxxxxxx\\n' % n for n in range(start, min(count, start + 512))))
    sys.stdout.flush()
open(done, 'w').close()
sys.stdout.write('FIM-' + 'outro\\n')
sys.stdout.flush()
`;

function writeWorkspaces() {
  const folder = path.join(home, '.nalvo', 'workspaces');
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(files('writer.py'), WRITER);
  const now = Date.now();
  const entry = (id, name, at) => ({ id, name, createdAt: at, lastOpened: at });
  fs.writeFileSync(path.join(folder, 'index.json'), JSON.stringify({ version: 1, activeId: OTHER, workspaces: [entry(SHOWN, 'Principal', now - 1000), entry(OTHER, 'Outro', now)] }));
  const terminal = (id, label, command) => ({
    data: { id, kind: 'terminal', label, cwd: null, command, tool: 'shell', model: null, persona: null, icon: null, memoryEnabled: true, agentSessionId: null },
    position: { x: 80, y: 80 },
    size: { width: 480, height: 320 },
  });
  const document = (nodes) => JSON.stringify({ version: 1, nodes, edges: [], viewport: { x: 0, y: 0, zoom: 0.9 }, sidebarExpanded: true, sketchStrokes: [] });
  fs.writeFileSync(path.join(folder, `${SHOWN}.json`), document([terminal('terminal-pause-shown', 'perto', null)]));
  fs.writeFileSync(path.join(folder, `${OTHER}.json`), document([terminal('terminal-pause-other', 'outro', `python3 ${files('writer.py')} ${LINES} ${files('go')} ${files('done')}`)]));
}

before(async () => {
  writeWorkspaces();
  app = await startApp({ home });
  page = await canvasPage(app);
  await app.waitForOutput(/\[create_pty:terminal-pause-other\] ok/, 60000);
  await page.click('.ws-name[title="Principal"]');
  page = await canvasPage(app);
  await app.waitForOutput(/\[create_pty:terminal-pause-shown\] ok/, 60000);
});

after(async () => {
  if (debuggerSession) await debuggerSession.send('Debugger.resume').catch(() => {});
  if (app) await app.stop();
  removeHome(home);
});

describe('a page paused in the debugger', () => {
  it('holds back no terminal it does not draw, which shows its end once seen', async (t) => {
    debuggerSession = await page.target().createCDPSession();
    await debuggerSession.send('Debugger.enable');
    const paused = new Promise((resolve) => debuggerSession.once('Debugger.paused', resolve));
    await debuggerSession.send('Debugger.pause');
    // The page pauses at the next script it runs; the shell's messages and its timers bring one soon.
    await paused;
    const start = Date.now();
    fs.writeFileSync(files('go'), '');
    await waitFor(() => fs.existsSync(files('done')), 'the program of the other workspace to print all its lines', 120000, 100);
    t.diagnostic(`${LINES} lines printed in ${Date.now() - start} ms with the page paused`);
    await debuggerSession.send('Debugger.resume');
    await page.click('.ws-name[title="Outro"]');
    page = await canvasPage(app);
    await waitForScreen(page, 'outro', /^FIM-outro\s*$/m, 'the end of its output on screen', 60000);
    assert.ok(fs.existsSync(files('done')));
  });
});
