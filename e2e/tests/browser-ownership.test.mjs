// The overlay stays the user's whatever its clients do: a reply past the pipe's frame limit fails only
// its requester, one client's browser.close() ends only that client, the overlay's page cannot be
// closed, and pages of an agent's own context open out of the user's sight yet draw and take input.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import puppeteer from 'puppeteer-core';
import WebSocket from 'ws';
import { removeHome, startApp, waitFor } from '../lib/app.mjs';
import { OVERLAY_ENDPOINT, browserProcesses, connectOverlay, overlayPage, overlayWindow, serveSite, xdotool } from '../lib/overlay.mjs';

const PAGES = {
  '/home': '<!doctype html><html><head><title>Início</title></head><body><h1>Início</h1></body></html>',
  '/button':
    '<!doctype html><html><head><title>Botão</title></head><body>' +
    '<button id="go" onclick="document.title = \'clicado\'">Ir</button></body></html>',
};

let app;
let origin;
let server;
let bystander;

before(async () => {
  ({ origin, server } = await serveSite(PAGES));
  app = await startApp();
  assert.deepEqual(await app.invoke('open_browser_overlay', { url: `${origin}/home` }), { ok: true, value: null });
  await overlayWindow(app);
  bystander = await connectOverlay();
});

after(async () => {
  await bystander?.close().catch(() => {});
  if (app) {
    await app.stop();
    removeHome(app.home);
  }
  server?.close();
});

// The overlay is still there for the user and the bystander: its page answers and the browser runs.
async function overlayStillServes() {
  const page = await overlayPage(bystander, `${origin}/home`);
  // An open of the overlay just before may still be loading the page again.
  await waitFor(async () => (await page.evaluate(() => document.title).catch(() => null)) === 'Início', 'the overlay page to answer');
  assert.ok(browserProcesses(app.home).length > 0);
}

// A raw client on the overlay's page: sends one command and answers the first message for its id.
async function rawCall(method, params) {
  const { webSocketDebuggerUrl } = (await (await fetch(`${OVERLAY_ENDPOINT}/json/list`)).json()).find((target) => target.url === `${origin}/home`);
  const socket = new WebSocket(webSocketDebuggerUrl);
  await new Promise((resolve, reject) => {
    socket.once('open', resolve);
    socket.once('error', reject);
  });
  try {
    return await new Promise((resolve, reject) => {
      socket.on('message', (data) => {
        const message = JSON.parse(data.toString());
        if (message.id === 1) resolve(message);
      });
      socket.once('close', (code) => reject(new Error(`closed with ${code}`)));
      socket.send(JSON.stringify({ id: 1, method, params }));
    });
  } finally {
    socket.terminate();
  }
}

describe('a reply past the frame limit', () => {
  it('fails only its requester, logged once; the bystander and the overlay go on', async () => {
    const logged = () => (app.stderr.match(/\[devtools\] mensagem do navegador descartada: passou do limite de 256 MiB/g) || []).length;
    const huge = rawCall('Runtime.evaluate', { expression: "'x'.repeat(280e6)", returnByValue: true });
    const page = await overlayPage(bystander, `${origin}/home`);
    // The bystander is served while the browser builds the reply.
    assert.equal(await page.evaluate(() => 6 * 7), 42);
    const answer = await huge;
    assert.deepEqual(answer.error, { code: -32000, message: 'a resposta do navegador passou do limite de 256 MiB e foi descartada' });
    await waitFor(() => logged() === 1, 'the line in the log');
    await overlayStillServes();
  });
});

describe("one client's browser.close()", () => {
  it('ends only that client: its pages go, the other client and the overlay stay', async () => {
    const pptr = await puppeteer.connect({ browserURL: OVERLAY_ENDPOINT, defaultViewport: null });
    const own = await pptr.newPage();
    await own.goto(`${origin}/button`);
    const disconnected = new Promise((resolve) => pptr.once('disconnected', resolve));
    await pptr.close();
    await disconnected;
    await waitFor(() => !bystander.contexts()[0].pages().some((page) => page.url() === `${origin}/button`), "its page's closing");
    await overlayStillServes();
    assert.equal(await app.invoke('open_browser_overlay', { url: `${origin}/home` }).then((reply) => reply.ok), true);
  });

  it("refuses to close the overlay's own page", async () => {
    const answer = await rawCall('Page.close', {});
    assert.deepEqual(answer.error, { code: -32000, message: 'a página do navegador do Nalvo é do usuário: nenhum cliente a fecha' });
    await overlayStillServes();
  });
});

describe("a page of an agent's own context", () => {
  it('opens no window in sight, and still takes a screenshot and a click', async () => {
    const [width, height] = xdotool(app, 'getdisplaygeometry').split(' ').map(Number);
    // The overlay browser's windows that show some part of themselves on the screen.
    const windowsInSight = () =>
      xdotool(app, 'search', '--onlyvisible', '--class', 'nalvo-browser')
        .split('\n')
        .filter((id) => {
          const geometry = xdotool(app, 'getwindowgeometry', '--shell', id);
          const value = (name) => Number(new RegExp(`^${name}=(-?\\d+)`, 'm').exec(geometry)[1]);
          return value('X') + value('WIDTH') > 0 && value('Y') + value('HEIGHT') > 0 && value('X') < width && value('Y') < height;
        });
    const before = windowsInSight();
    const context = await bystander.newContext();
    const page = await context.newPage();
    await page.goto(`${origin}/button`);
    assert.equal((await page.screenshot()).subarray(1, 4).toString(), 'PNG');
    await page.click('#go');
    await page.waitForFunction(() => document.title === 'clicado');
    assert.deepEqual(windowsInSight(), before);
    await context.close();
    await overlayStillServes();
  });
});
