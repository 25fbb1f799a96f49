// Real mouse and key input on the program's X display (xdotool), the mouse aimed in the page's own coordinates.
import { spawnSync } from 'node:child_process';
import { waitFor } from './app.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function xdotool({ display, authority }, args) {
  const result = spawnSync('xdotool', args.map(String), { encoding: 'utf8', env: { ...process.env, DISPLAY: display, XAUTHORITY: authority } });
  if (result.status !== 0) throw new Error(`xdotool ${args.join(' ')} failed: ${result.stderr}${result.error || ''}`);
}

// Where the page sees the pointer after it was moved to the screen point (x, y).
async function pointerSeenAt(page, x11, x, y) {
  await page.evaluate(() => (window.__e2ePointer = null));
  xdotool(x11, ['mousemove', x, y]);
  return waitFor(() => page.evaluate(() => window.__e2ePointer), `the page to see the pointer at ${x},${y}`, 5000, 50);
}

// A pointer for `page` that moves the real X mouse: two moves tell where the page lies on the screen.
export async function realPointer(page, x11) {
  await page.evaluate(() => {
    window.addEventListener('mousemove', (event) => (window.__e2ePointer = { x: event.clientX, y: event.clientY }), true);
  });
  const first = await pointerSeenAt(page, x11, 400, 300);
  const second = await pointerSeenAt(page, x11, 800, 600);
  const scaleX = (800 - 400) / (second.x - first.x);
  const scaleY = (600 - 300) / (second.y - first.y);
  const toScreen = ({ x, y }) => [Math.round(400 + (x - first.x) * scaleX), Math.round(300 + (y - first.y) * scaleY)];

  return {
    toScreen,
    // Clicks the primary button at `at`.
    async click(at) {
      xdotool(x11, ['mousemove', ...toScreen(at)]);
      await sleep(50);
      xdotool(x11, ['click', 1]);
    },
    // Presses the primary button at `from`, moves to `to` in steps and releases it there.
    async drag(from, to, steps = 12) {
      xdotool(x11, ['mousemove', ...toScreen(from)]);
      await sleep(50);
      xdotool(x11, ['mousedown', 1]);
      for (let step = 1; step <= steps; step += 1) {
        await sleep(20);
        const at = { x: from.x + ((to.x - from.x) * step) / steps, y: from.y + ((to.y - from.y) * step) / steps };
        xdotool(x11, ['mousemove', ...toScreen(at)]);
      }
      await sleep(50);
      xdotool(x11, ['mouseup', 1]);
    },
  };
}

// Keys typed on the X display: they go to the window under the pointer, as a user's would.
export function realKeys(x11) {
  return {
    type: (text) => xdotool(x11, ['type', '--delay', 40, text]),
    // Key names as xdotool knows them ("ctrl+z", "Delete").
    press: (...keys) => xdotool(x11, ['key', '--delay', 40, ...keys]),
  };
}
