// Terminal output paced by what the page has drawn: a flood in sight is held back while the page is busy,
// and reaches its view once and in order (the view's last lines and the scrollback agree); a terminal out
// of sight and one in another workspace run their programs to the end all the while, and the one out of
// sight is drawn again from its scrollback once it is seen.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { makeHome, removeHome, startApp, waitFor } from '../lib/app.mjs';
import { canvasPage, screenText, waitForScreen } from '../lib/terminal.mjs';

const SHOWN = 'ws-e2e-pace-shown01';
const OTHER = 'ws-e2e-pace-other01';
const LINES = 1000000; // of 21 bytes: a 20 MB numbered stream
const LINE = /^(\d{8})x{12}$/;
const FLOODED = 1500000; // lines of the terminals nobody draws: 30 MB each
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Prints `count` numbered lines once its gate exists, noting after each block how many lines went out, then
// an end line; the numbers are written with a letter in front so the typed command never shows them.
const WRITER = `import os, sys
progress, count, gate, tag = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
while not os.path.exists(gate):
    import time; time.sleep(0.05)
out = sys.stdout
block = 512
for start in range(0, count, block):
    out.write(''.join('%08dxxxxxxxxxxxx\\n' % n for n in range(start, min(count, start + block))))
    out.flush()
    with open(progress + '.new', 'w') as note:
        note.write(str(min(count, start + block)))
    os.replace(progress + '.new', progress)
out.write('FIM-' + tag + '\\n')
out.flush()
`;

const home = makeHome();
const files = (name) => path.join(home, name);
let app;
let page;

function terminal(id, label, lines, tag, position) {
  return {
    data: {
      id, kind: 'terminal', label, cwd: null, tool: 'shell', model: null, persona: null, icon: null, memoryEnabled: true, agentSessionId: null,
      command: `python3 ${files('writer.py')} ${files(`progress-${tag}`)} ${lines} ${files('go')} ${tag}`,
    },
    position,
    size: { width: 480, height: 320 },
  };
}

function writeWorkspaces() {
  const folder = path.join(home, '.nalvo', 'workspaces');
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(files('writer.py'), WRITER);
  const now = Date.now();
  const entry = (id, name, at) => ({ id, name, createdAt: at, lastOpened: at });
  // The other workspace opens first, so its terminal's session is running when the first one is shown.
  fs.writeFileSync(path.join(folder, 'index.json'), JSON.stringify({ version: 1, activeId: OTHER, workspaces: [entry(SHOWN, 'Principal', now - 1000), entry(OTHER, 'Outro', now)] }));
  const document = (nodes) => JSON.stringify({ version: 1, nodes, edges: [], viewport: { x: 0, y: 0, zoom: 0.9 }, sidebarExpanded: true, sketchStrokes: [] });
  fs.writeFileSync(path.join(folder, `${SHOWN}.json`), document([
    terminal('terminal-pace-shown', 'fluxo', LINES, 'shown', { x: 80, y: 80 }),
    terminal('terminal-pace-away', 'longe', FLOODED, 'away', { x: 2400, y: 80 }),
  ]));
  fs.writeFileSync(path.join(folder, `${OTHER}.json`), document([terminal('terminal-pace-other', 'outro', FLOODED, 'other', { x: 80, y: 80 })]));
}

// Lines the program of `tag` has written so far.
function written(tag) {
  try {
    return Number(fs.readFileSync(files(`progress-${tag}`), 'utf8'));
  } catch {
    return 0;
  }
}

before(async () => {
  writeWorkspaces();
  app = await startApp({ home });
  page = await canvasPage(app);
  await app.waitForOutput(/\[create_pty:terminal-pace-other\] ok/, 60000);
  await page.click('.ws-name[title="Principal"]');
  page = await canvasPage(app);
  await app.waitForOutput(/\[create_pty:terminal-pace-away\] ok/, 60000);
  await app.waitForOutput(/\[create_pty:terminal-pace-shown\] ok/, 60000);
  // What the page receives of each terminal, and the flood's lines checked one by one as they come.
  await page.evaluate(async () => {
    const seen = (window.__paced = { characters: {}, next: 0, errors: [], carry: '' });
    await window.__NALVO_SHELL__.listen('pty-output', ({ payload: { id, data } }) => {
      seen.characters[id] = (seen.characters[id] ?? 0) + data.length;
      if (id !== 'terminal-pace-shown') return;
      const lines = (seen.carry + data).split('\r\n');
      seen.carry = lines.pop();
      for (const line of lines) {
        const numbered = /^(\d{8})x{12}$/.exec(line);
        if (!numbered) continue;
        if (Number(numbered[1]) !== seen.next && seen.errors.length < 5) seen.errors.push(`${line} where ${seen.next} was due`);
        seen.next = Number(numbered[1]) + 1;
      }
    });
  });
  fs.writeFileSync(files('go'), '');
});

after(async () => {
  if (app) await app.stop();
  removeHome(home);
});

// Characters of `id` the page has received.
const received = (id) => page.evaluate((id) => window.__paced.characters[id] ?? 0, id);

describe('terminal output paced by the page', () => {
  it('holds the flood in sight while the page is busy, and not the terminals it does not draw', async (t) => {
    await waitFor(() => written('shown') > 20000, 'the flood to start', 60000);
    // The page's main thread is taken for a while; through the terminal each line is 22 characters.
    for (let pause = 0; pause < 2; pause += 1) {
      const during = sleep(2200).then(() => written('shown'));
      const before = await page.evaluate(() => {
        const at = window.__paced.characters['terminal-pace-shown'] ?? 0;
        for (const end = performance.now() + 3000; performance.now() < end; );
        return at;
      });
      const ahead = (await during) * 22 - before;
      t.diagnostic(`ahead by ${ahead}`);
      assert.ok(ahead < 1024 * 1024, `the program ran ${ahead} characters ahead of a page that took nothing in`);
      if (written('shown') >= LINES) break;
    }
    // Nobody draws these two: they take in what they get and their programs run to the end.
    for (const [label, tag] of [['longe', 'away'], ['outro', 'other']]) {
      await waitFor(() => written(tag) >= FLOODED, `the program of ${label} to end`, 240000, 250);
    }
    // Past a bound their output stays in the ring only, to be redrawn when shown; the page still hears of them.
    assert.ok((await received('terminal-pace-away')) > 0);
    assert.ok((await received('terminal-pace-other')) > 0);
  });

  it('brings the flood to its view once and in order, the view ending as the scrollback does', async () => {
    await waitForScreen(page, 'fluxo', /^FIM-shown\s*$/m, 'the end of the flood on screen', 240000);
    assert.deepEqual(await page.evaluate(() => window.__paced.errors), []);
    assert.equal(await page.evaluate(() => window.__paced.next), LINES);
    const screen = (await screenText(page, 'fluxo')).split('\n').map((row) => row.trimEnd());
    const shown = screen.filter((row) => LINE.test(row));
    assert.ok(shown.length >= 5, screen.join('\n'));
    assert.equal(shown.at(-1), `${String(LINES - 1).padStart(8, '0')}xxxxxxxxxxxx`);
    const { ok, value } = await app.invoke('ensure_pty', { id: 'terminal-pace-shown', workspaceId: SHOWN, cwd: null, command: null, sessionId: null });
    assert.ok(ok && value.reattached, JSON.stringify(value));
    const ring = value.scrollback.split('\r\n').filter((line) => LINE.test(line));
    assert.deepEqual(ring.slice(-shown.length), shown);
  });

  it('draws the terminal that was out of sight again from its scrollback once it is seen', async () => {
    await page.click('.react-flow__controls-fitview');
    await waitForScreen(page, 'longe', /^FIM-away\s*$/m, 'the end of the unseen flood, once seen', 60000);
  });
});
