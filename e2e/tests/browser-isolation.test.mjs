// The application as users start it, with no page DevTools: no endpoint lists its own page and the
// overlay's endpoint reaches nothing of the shell. Port 9333 held by another program; no browser
// survives the application, not even a killed one.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { OVERLAY_DEVTOOLS_PORT, PAGE_DEVTOOLS_PORT, makeHome, removeHome, startApp, waitFor } from '../lib/app.mjs';
import { connectOverlay, listeningPorts, overlayPages, serveSite, tcpListeners } from '../lib/overlay.mjs';
import { WORKSPACE_ID, prepareWorkspace } from '../lib/terminal.mjs';

const PAGES = {
  '/site': '<!doctype html><html><head><title>site</title></head><body><iframe src="/inner"></iframe></body></html>',
  '/inner': '<!doctype html><html><body><p>inner</p></body></html>',
};

let server;
let origin;

before(async () => {
  ({ origin, server } = await serveSite(PAGES));
});

after(() => server?.close());

// Every process below `pid` (the browser, its zygotes and renderers).
function descendants(pid) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const parent = Number(/PPid:\s+(\d+)/.exec(fs.readFileSync(`/proc/${entry}/status`, 'utf8'))[1]);
      children.set(parent, [...(children.get(parent) || []), Number(entry)]);
    } catch {}
  }
  const found = [];
  for (let queue = [pid]; queue.length; ) for (const child of children.get(queue.shift()) || []) found.push(child), queue.push(child);
  return found;
}

const alive = (pid) => fs.existsSync(`/proc/${pid}`) && !/State:\s+Z/.test(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
const browsersOf = (app) => descendants(app.programPid()).filter((pid) => {
  try {
    return fs.readlinkSync(`/proc/${pid}/exe`).includes('chromium');
  } catch {
    return false;
  }
});

// Page lists of every DevTools endpoint on `ports`; ports that do not speak DevTools give none.
async function devtoolsLists(ports) {
  const lists = [];
  for (const port of ports) {
    try {
      const response = await fetch(`http://127.0.0.1:${port}/json/list`, { signal: AbortSignal.timeout(3000) });
      if (response.ok) lists.push(await response.json());
    } catch {}
  }
  return lists;
}

describe('started without the page DevTools', () => {
  const home = makeHome();
  let app;

  before(async () => {
    // Nothing can drive the page here: a terminal of the workspace opens the overlay on its own.
    prepareWorkspace(home, [['terminal-e2e-opener', 'abridor']]);
    const file = path.join(home, '.nalvo', 'workspaces', `${WORKSPACE_ID}.json`);
    const document = JSON.parse(fs.readFileSync(file, 'utf8'));
    document.nodes[0].data.command = `until nalvo browser ${origin}/site; do sleep 1; done`;
    fs.writeFileSync(file, JSON.stringify(document));
    app = await startApp({ home, pageDevtools: false });
    await app.waitForOutput(new RegExp(`\\[browser\\] janela criada -> ${origin}/site\\n`), 90000);
  });

  after(async () => {
    if (app) await app.stop();
    removeHome(home);
  });

  it("lists the application's page on no DevTools endpoint", async () => {
    const ports = [...new Set([...listeningPorts(app.programPid()), PAGE_DEVTOOLS_PORT, OVERLAY_DEVTOOLS_PORT])];
    const lists = await waitFor(async () => {
      const lists = await devtoolsLists(ports);
      return lists.flat().some((entry) => entry.url === `${origin}/site`) && lists;
    }, 'the overlay page on an endpoint');
    assert.equal(lists.length, 1, `only the overlay answers, among ${ports}`);
    assert.deepEqual(lists.flat().filter((entry) => entry.url.startsWith('nalvo:')), []);
    assert.deepEqual(
      tcpListeners().filter((socket) => socket.port === OVERLAY_DEVTOOLS_PORT).map((socket) => socket.address),
      ['0100007F'],
      'the overlay listens on 127.0.0.1 only',
    );
  });

  it('gives a client of 9333 no way into the shell', async () => {
    const browser = await connectOverlay();
    try {
      const cdp = await browser.newBrowserCDPSession();
      const { targetInfos } = await cdp.send('Target.getTargets');
      assert.deepEqual(targetInfos.filter((target) => target.url.startsWith('nalvo:')), []);
      for (const page of overlayPages(browser))
        for (const frame of page.frames())
          assert.deepEqual(
            await frame.evaluate(() => [typeof window.__NALVO_SHELL__, typeof window.qt]),
            ['undefined', 'undefined'],
            frame.url(),
          );
    } finally {
      await browser.close();
    }
  });
});

describe('with port 9333 held by another program', () => {
  let app;
  let squatter;

  before(async () => {
    // Another program on the port; it even answers DevTools lists, which no longer matters.
    squatter = http.createServer((request, response) => {
      response.writeHead(200, { 'content-type': 'application/json' });
      response.end(request.url.startsWith('/json/list') ? '[]' : '{}');
    });
    app = await startApp(); // first, so the port is taken only while this test holds the machine
    await new Promise((resolve, reject) => squatter.once('error', reject).listen(OVERLAY_DEVTOOLS_PORT, '127.0.0.1', resolve));
  });

  after(async () => {
    if (squatter?.listening) await new Promise((resolve) => squatter.close(resolve));
    if (app) {
      await app.stop();
      removeHome(app.home);
    }
  });

  it('answers and logs that the port is taken, and keeps no browser', async () => {
    const taken = `a porta ${OVERLAY_DEVTOOLS_PORT} (DevTools) já está em uso por outro programa`;
    assert.deepEqual(await app.invoke('open_browser_overlay', { url: `${origin}/site` }), {
      ok: false,
      value: `criar janela do navegador: ${taken}`,
    });
    assert.ok(app.stderr.includes(`[browser] ${taken}\n`), app.stderr);
    await waitFor(() => browsersOf(app).length === 0, 'the unused browser to end');
    assert.doesNotMatch(app.stdout, /\[browser\] janela/);
  });

  it('opens once the port is free', async () => {
    squatter.closeAllConnections();
    await new Promise((resolve) => squatter.close(resolve));
    assert.deepEqual(await app.invoke('open_browser_overlay', { url: `${origin}/site` }), { ok: true, value: null });
    const browser = await connectOverlay();
    assert.deepEqual(overlayPages(browser).map((page) => page.url()), [`${origin}/site`]);
    await browser.close();
  });

  it('leaves no browser behind when the application is killed', async () => {
    const browsers = browsersOf(app);
    assert.ok(browsers.length > 0);
    process.kill(app.programPid(), 'SIGKILL');
    await waitFor(() => browsers.every((pid) => !alive(pid)), 'every browser process to end');
  });
});
