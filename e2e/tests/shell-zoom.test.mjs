// The main window has no zoom hot keys: real X input (xdotool) never zooms its page.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { removeHome, startApp, waitFor } from '../lib/app.mjs';

let app;
let page;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function xdotool(...args) {
  const { display, authority } = app.x11;
  const result = spawnSync('xdotool', args, { encoding: 'utf8', env: { ...process.env, DISPLAY: display, XAUTHORITY: authority } });
  if (result.status !== 0) throw new Error(`xdotool ${args.join(' ')}: ${result.stderr}${result.error || ''}`);
  return result.stdout.trim();
}

// What zooming would change: the device pixel ratio and the layout width.
const scale = () => page.evaluate(() => ({ ratio: window.devicePixelRatio, width: window.innerWidth }));

before(async () => {
  app = await startApp();
  page = await app.mainPage();
  await page.waitForSelector('aside.sidebar', { timeout: 20000 });
  // Every wheel and key event that reaches the page, so each case knows its input arrived.
  await page.evaluate(() => {
    window.__input = [];
    const record = (event) => window.__input.push(`${event.type}:${event.ctrlKey ? 'ctrl+' : ''}${event.key || event.deltaY}`);
    window.addEventListener('wheel', record, { capture: true, passive: true });
    window.addEventListener('keydown', record, { capture: true });
    // Where an HTML node shows agent-written HTML: a sandboxed frame.
    const frame = document.createElement('iframe');
    frame.id = 'e2e-html';
    frame.sandbox = 'allow-scripts';
    frame.srcdoc = '<p style="font-size:40px">html</p>';
    frame.style.cssText = 'position:fixed;right:20px;bottom:20px;width:300px;height:200px;z-index:2147483647;background:#fff';
    document.body.appendChild(frame);
  });
});

after(async () => {
  if (app) {
    await app.stop();
    removeHome(app.home);
  }
});

describe('zoom hot keys', () => {
  it('are off: Ctrl+wheel over the sidebar or an HTML frame, Ctrl+plus, Ctrl+minus and Ctrl+0 leave the page as it was', async () => {
    const window = xdotool('search', '--onlyvisible', '--name', '^Nalvo$').split('\n')[0];
    const centre = (selector) =>
      page.evaluate((selector) => {
        const box = document.querySelector(selector).getBoundingClientRect();
        return [Math.round(box.x + box.width / 2), Math.round(box.y + box.height / 2)];
      }, selector);
    const wheel = (button) => ['keydown', 'ctrl', 'click', '--repeat', '3', '--delay', '50', button, 'keyup', 'ctrl'];
    const cases = [
      { what: 'Ctrl+wheel up over the sidebar', over: 'aside.sidebar', input: wheel('4'), arrives: 'wheel:ctrl+' },
      { what: 'Ctrl+wheel down over the sidebar', over: 'aside.sidebar', input: wheel('5'), arrives: 'wheel:ctrl+' },
      { what: 'Ctrl+wheel over an HTML frame', over: '#e2e-html', input: wheel('4'), arrives: null },
      { what: 'Ctrl+plus', input: ['key', 'ctrl+plus'], arrives: 'keydown:ctrl++' },
      { what: 'Ctrl+equal', input: ['key', 'ctrl+equal'], arrives: 'keydown:ctrl+=' },
      { what: 'Ctrl+minus', input: ['key', 'ctrl+minus'], arrives: 'keydown:ctrl+-' },
      { what: 'Ctrl+keypad plus', input: ['key', 'ctrl+KP_Add'], arrives: 'keydown:ctrl++' },
      { what: 'Ctrl+0', input: ['key', 'ctrl+0'], arrives: 'keydown:ctrl+0' },
    ];
    const start = await scale();
    for (const { what, over = 'aside.sidebar', input, arrives } of cases) {
      await page.evaluate(() => (window.__input = []));
      const [x, y] = await centre(over);
      xdotool('mousemove', '--window', window, String(x), String(y));
      xdotool(...input);
      if (arrives) {
        await waitFor(() => page.evaluate((arrives) => window.__input.some((seen) => seen.startsWith(arrives)), arrives), `${what} to reach the page`);
      }
      // A zoom shows within a few frames of the input; give it well over that.
      await sleep(700);
      assert.deepEqual(await scale(), start, what);
    }
  });
});
