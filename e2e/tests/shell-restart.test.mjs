// Restart from the page, and closing the main window: the program comes back with its page storage.
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import puppeteer from 'puppeteer-core';
import { DEVTOOLS_URL, closeWindow, removeHome, startApp, waitFor } from '../lib/app.mjs';

let app;
let home;

after(async () => {
  if (app) await app.stop();
  if (home) removeHome(home);
});

const bridgeStarts = () => app.stdout.split('[bridge] servidor IPC em').length - 1;

describe('process.relaunch', () => {
  it('re-executes the program, which comes back with one main window and its local storage', async () => {
    app = await startApp();
    home = app.home;
    let page = await app.mainPage();
    await page.evaluate(() => localStorage.setItem('e2e-restart', 'antes'));
    page.evaluate(() => window.__NALVO_SHELL__.process.relaunch()).catch(() => {});
    await waitFor(() => bridgeStarts() === 2, 'the setup of the new run', 60000);
    assert.equal(app.run.exited, null, 'the same process goes on');
    await app.browser.disconnect();
    app.browser = await waitFor(
      () => puppeteer.connect({ browserURL: DEVTOOLS_URL, defaultViewport: null }),
      'the new DevTools endpoint',
      60000,
    );
    page = await app.mainPage();
    assert.equal((await app.pagesAt('nalvo://localhost/')).length, 1);
    assert.equal(await page.evaluate(() => localStorage.getItem('e2e-restart')), 'antes');
  });
});

describe('closing the main window', () => {
  it('ends the program with status 0, even with the browser overlay open', async () => {
    assert.deepEqual(await app.invoke('open_browser_overlay', { url: 'about:blank' }), { ok: true, value: null });
    await app.waitForOutput(/\[browser\] janela criada -> about:blank\n/);
    closeWindow(app.x11, 'Nalvo');
    await waitFor(() => app.run.exited, 'the program to end', 30000);
    assert.deepEqual(app.run.exited, { code: 0, signal: null });
  });
});
