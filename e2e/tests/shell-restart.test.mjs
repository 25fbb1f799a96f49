// Restart from the page, and closing the main window: the program comes back with its page storage, and
// the terminals of the run before leave no process behind.
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import puppeteer from 'puppeteer-core';
import { DEVTOOLS_URL, closeWindow, makeHome, removeHome, startApp, waitFor } from '../lib/app.mjs';
import { prepareWorkspace } from '../lib/terminal.mjs';

let app;
let home;

after(async () => {
  if (app) await app.stop();
  if (home) removeHome(home);
});

const bridgeStarts = () => app.stdout.split('[bridge] servidor IPC em').length - 1;
const terminalStarts = () => (app.stdout.match(/\[create_pty:[^\]]+\] ok/g) ?? []).length;

// The pids of the children of `parent` that have ended and were never reaped.
function zombieChildren(parent) {
  const zombies = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const [state, ppid] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(ppid) === parent && state === 'Z') zombies.push(Number(entry));
    } catch {}
  }
  return zombies;
}

describe('process.relaunch', () => {
  it('re-executes the program, which comes back with one main window and its local storage', async () => {
    home = makeHome();
    prepareWorkspace(home, [['terminal-restart-a', 'um'], ['terminal-restart-b', 'dois']]);
    app = await startApp({ home });
    await waitFor(() => terminalStarts() >= 2, 'the terminals of the first run', 60000);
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

  it('leaves no ended child of the run before unreaped', async (t) => {
    await waitFor(() => terminalStarts() >= 4, 'the terminals of the new run', 60000);
    const pid = app.programPid();
    try {
      await waitFor(() => zombieChildren(pid).length === 0, 'no zombie children', 20000);
    } finally {
      t.diagnostic(`zombie children: ${zombieChildren(pid).length}`);
    }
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
