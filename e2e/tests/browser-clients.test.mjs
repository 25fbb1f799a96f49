// The agents' endpoint as the application serves it: current Playwright and puppeteer-core driving the
// overlay at once; a client that leaves; the page an open navigates; pages in
// the application's language; no TCP port of the browser's own; another local user shut out.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';
import puppeteer from 'puppeteer-core';
import { OVERLAY_DEVTOOLS_PORT, removeHome, startApp, waitFor } from '../lib/app.mjs';
import { otherUser, runNodeAsOtherUser } from '../lib/other_user.mjs';
import { OVERLAY_ENDPOINT, browserProcesses, connectOverlay, listeningPorts, overlayPage, serveSite } from '../lib/overlay.mjs';

// Pages record, in their first script, whether an init script ran before them.
const EARLY = '<script>window.__early = {init: window.__init === true}</script>';
const PAGES = {
  '/login':
    `<!doctype html><html><head><title>Entrar</title>${EARLY}</head><body><form method="post" action="/dashboard">` +
    '<label for="email">Email</label><input id="email" name="email" type="email">' +
    '<button type="submit">Entrar</button></form></body></html>',
  '/dashboard': '<!doctype html><html><head><title>Painel</title></head><body><h1>Painel</h1></body></html>',
  '/plain': `<!doctype html><html lang="pt-BR"><head><title>plain</title>${EARLY}</head><body><p>Olá, mundo. Esta página está em português.</p></body></html>`,
};

let app;
let origin;
let server;

before(async () => {
  ({ origin, server } = await serveSite(PAGES));
  app = await startApp();
  assert.deepEqual(await app.invoke('open_browser_overlay', { url: `${origin}/login` }), { ok: true, value: null });
});

after(async () => {
  if (app) {
    await app.stop();
    removeHome(app.home);
  }
  server?.close();
});

describe('two automation tools on the endpoint at once', () => {
  let playwright;
  let pptr;

  after(async () => {
    await playwright?.close().catch(() => {});
    await pptr?.disconnect().catch(() => {});
  });

  it('serve Playwright and puppeteer side by side', async () => {
    playwright = await connectOverlay();
    pptr = await waitFor(() => puppeteer.connect({ browserURL: OVERLAY_ENDPOINT, defaultViewport: null }), 'puppeteer', 60000, 250);

    const withPlaywright = async () => {
      const page = await overlayPage(playwright, `${origin}/login`);
      await page.getByLabel('Email').fill('user@example.com');
      await page.getByRole('button', { name: 'Entrar' }).click();
      await page.waitForURL('**/dashboard');
      assert.equal(await page.getByRole('heading').textContent(), 'Painel');
      assert.equal((await page.screenshot()).subarray(1, 4).toString(), 'PNG');

      const opened = await playwright.contexts()[0].newPage();
      await opened.goto(`${origin}/plain?playwright-new-page`);
      assert.deepEqual(await opened.evaluate(() => window.__early), { init: false });
      // The overlay's pages are offered in the application's language.
      assert.equal(await opened.evaluate(() => navigator.language), 'pt-BR');

      const context = await playwright.newContext();
      await context.addInitScript(() => (window.__init = true));
      await context.route('**/routed', (route) => route.fulfill({ contentType: 'text/html', body: '<p id="r">desviada</p>' }));
      const inContext = await context.newPage();
      await inContext.goto(`${origin}/plain?in-context`);
      assert.deepEqual(await inContext.evaluate(() => window.__early), { init: true });
      await inContext.goto(`${origin}/routed`);
      assert.equal(await inContext.textContent('#r'), 'desviada');
      await context.close();
      await opened.close();
    };
    const withPuppeteer = async () => {
      assert.ok((await pptr.pages()).some((page) => page.url().startsWith(origin)));
      const page = await pptr.newPage();
      await page.goto(`${origin}/plain?puppeteer`);
      assert.equal(await page.evaluate(() => 6 * 7), 42);
      assert.deepEqual(await page.evaluate(() => window.__early), { init: false });
      await page.close();
    };
    await Promise.all([withPlaywright(), withPuppeteer()]);
  });

  it('keeps the others and the overlay working when a client leaves', async () => {
    await pptr.disconnect();
    pptr = null;
    const page = await overlayPage(playwright, `${origin}/dashboard`);
    assert.equal(await page.evaluate(() => document.title), 'Painel');
    assert.deepEqual(await app.invoke('open_browser_overlay', { url: `${origin}/plain?after-leaving` }), { ok: true, value: null });
    await overlayPage(playwright, `${origin}/plain?after-leaving`);
    pptr = await puppeteer.connect({ browserURL: OVERLAY_ENDPOINT, defaultViewport: null });
    assert.ok((await pptr.pages()).some((candidate) => candidate.url() === `${origin}/plain?after-leaving`));
  });

  it("navigates the embedded window's page, not an agent's page in another window", async () => {
    const shown = await overlayPage(playwright, `${origin}/plain?after-leaving`);
    const context = await playwright.newContext();
    const elsewhere = await context.newPage();
    await elsewhere.goto(`${origin}/plain?agent-context`);
    const [popup] = await Promise.all([
      shown.waitForEvent('popup'),
      shown.evaluate((url) => window.open(url, '_blank', 'popup,width=500,height=400'), `${origin}/plain?agent-popup`),
    ]);
    await popup.waitForURL(`${origin}/plain?agent-popup`);
    assert.deepEqual(await app.invoke('open_browser_overlay', { url: `${origin}/plain?opened` }), { ok: true, value: null });
    await shown.waitForURL(`${origin}/plain?opened`);
    assert.equal(elsewhere.url(), `${origin}/plain?agent-context`);
    assert.equal(popup.url(), `${origin}/plain?agent-popup`);
    await popup.close();
    await context.close();
  });

  it('lets `browser.close()` detach, and the overlay opens again after it', async () => {
    await playwright.close();
    playwright = null;
    assert.deepEqual(await app.invoke('open_browser_overlay', { url: `${origin}/plain?again` }), { ok: true, value: null });
    playwright = await connectOverlay();
    const page = await overlayPage(playwright, `${origin}/plain?again`);
    assert.equal(await page.evaluate(() => document.title), 'plain');
  });
});

describe('the endpoint and the browser behind it', () => {
  it('is the application listening, and the browser listens on no TCP port at all', async () => {
    assert.ok(listeningPorts(app.programPid()).includes(OVERLAY_DEVTOOLS_PORT), 'the application serves 9333');
    const browsers = browserProcesses(app.home);
    assert.ok(browsers.length > 0);
    for (const pid of browsers) assert.deepEqual(listeningPorts(pid), [], `chromium process ${pid}`);
  });

  it('closes the connections of another local user before reading them, on HTTP and WebSocket', async (t) => {
    const user = otherUser();
    if (!user) return t.skip('needs root to make another account');
    const version = await (await fetch(`${OVERLAY_ENDPOINT}/json/version`)).json();
    const socketPath = new URL(version.webSocketDebuggerUrl).pathname;
    const requests = {
      http: `GET /json/version HTTP/1.1\r\nHost: 127.0.0.1:${OVERLAY_DEVTOOLS_PORT}\r\n\r\n`,
      websocket:
        `GET ${socketPath} HTTP/1.1\r\nHost: 127.0.0.1:${OVERLAY_DEVTOOLS_PORT}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n` +
        'Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n',
    };
    const refusals = () => (app.stderr.match(/\[devtools\] conexão recusada/g) || []).length;
    for (const [what, request] of Object.entries(requests)) {
      const before = refusals();
      const script = `
        const socket = require('net').connect(${OVERLAY_DEVTOOLS_PORT}, '127.0.0.1', () => socket.write(${JSON.stringify(request)}));
        let bytes = 0;
        socket.on('data', (chunk) => (bytes += chunk.length));
        socket.on('error', () => {});
        socket.on('close', () => console.log(JSON.stringify({ bytes })));
        setTimeout(() => { console.log(JSON.stringify({ bytes, open: true })); process.exit(0); }, 10000);`;
      const { stdout } = await runNodeAsOtherUser(user, script);
      assert.deepEqual(JSON.parse(stdout.trim().split('\n')[0]), { bytes: 0 }, what);
      await waitFor(() => refusals() > before, `the refusal of the ${what} connection in the log`);
    }
    // This user's own programs are still served.
    assert.equal((await fetch(`${OVERLAY_ENDPOINT}/json/version`)).status, 200);
  });
});
