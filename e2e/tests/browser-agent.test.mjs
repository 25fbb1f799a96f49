// An agent in a terminal opens the overlay with `nalvo browser` and drives it with current Playwright
// over CDP, the way the skill file shows; after it closes its connection the next open still works.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { makeHome, removeHome, startApp, waitFor } from '../lib/app.mjs';
import { OVERLAY_ENDPOINT, connectOverlay, overlayPage, overlayPages, overlayWindow, serveSite } from '../lib/overlay.mjs';
import { canvasPage, prepareWorkspace, typeInto, waitForScreen } from '../lib/terminal.mjs';
import { chromium } from 'playwright-core';

const PAGES = {
  '/login':
    '<!doctype html><html><head><title>Entrar</title></head><body><form method="post" action="/dashboard">' +
    '<label for="email">Email</label><input id="email" name="email" type="email">' +
    '<button type="submit">Entrar</button></form></body></html>',
  '/dashboard': '<!doctype html><html><head><title>Painel</title></head><body><h1>Painel</h1></body></html>',
};

const home = makeHome();
let app;
let canvas;
let server;
let origin;

before(async () => {
  ({ origin, server } = await serveSite(PAGES));
  prepareWorkspace(home, [['terminal-e2e-agent', 'agente']]);
  app = await startApp({ home });
  canvas = await canvasPage(app);
  await waitForScreen(canvas, 'agente', /[$#]\s*$/m, 'the prompt of agente');
});

after(async () => {
  if (app) await app.stop();
  removeHome(home);
  server?.close();
});

describe('an agent driving the overlay', () => {
  it('opens it with `nalvo browser` and drives it as the skill file shows', async () => {
    await typeInto(canvas, 'agente', `nalvo browser ${origin}/login\n`);
    await waitForScreen(canvas, 'agente', /CDP: http:\/\/127\.0\.0\.1:9333/, 'the companion printing the endpoint');
    await app.waitForOutput(new RegExp(`\\[browser\\] janela criada -> ${origin}/login\\n`), 60000);
    await overlayWindow(app);

    // The skill file's example, with the site's address.
    const browser = await waitFor(() => chromium.connectOverCDP(OVERLAY_ENDPOINT), 'the endpoint', 60000, 250);
    const context = browser.contexts()[0];
    const pages = context.pages();
    assert.deepEqual(
      overlayPages(browser).filter((candidate) => !candidate.url().startsWith(origin)).map((candidate) => candidate.url()),
      [],
      'no page of the application on the endpoint',
    );
    const page = pages.find((p) => p.url().startsWith(origin)) || pages[pages.length - 1];
    await page.bringToFront();
    await page.getByLabel('Email').fill('user@example.com');
    await page.getByRole('button', { name: 'Entrar' }).click();
    await page.waitForURL('**/dashboard');
    assert.equal(page.url(), `${origin}/dashboard`);
    assert.equal(await page.getByRole('heading').textContent(), 'Painel');
    const shot = await page.screenshot();
    assert.equal(shot.subarray(1, 4).toString(), 'PNG');
    await browser.close(); // only detaches; the overlay stays open

    assert.match(app.stdout, /\[browser\] janela criada -> /);
    await overlayWindow(app);
  });

  it('opens again after the agent closed its connection', async () => {
    await typeInto(canvas, 'agente', `nalvo browser ${origin}/login?de-novo\n`);
    await waitForScreen(canvas, 'agente', /navegou para a nova URL/, 'the companion reusing the browser');
    await app.waitForOutput(new RegExp(`\\[browser\\] janela reexibida -> ${origin}/login\\?de-novo\\n`), 60000);
    const browser = await connectOverlay();
    try {
      const page = await overlayPage(browser, `${origin}/login?de-novo`);
      await page.getByLabel('Email').fill('outra@example.com');
      assert.equal(await page.getByLabel('Email').inputValue(), 'outra@example.com');
    } finally {
      await browser.close();
    }
    await overlayWindow(app);
  });
});
