// How long a dialog takes to show a click on the screen under Xvfb (the page composed by the CPU), with the
// backdrop drawn as the application draws it there (no blur) against the theme's blur, in the same run.
//   node bench/dialog_backdrop_bench.mjs [--rounds N]
// Each round clicks the new-terminal dialog's title once per look (the order alternating round by round); the
// click flips the dialog's background, and the time is from the real X click to the first changed screen pixel.
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeHome, removeHome, startApp, waitFor } from '../e2e/lib/app.mjs';
import { canvasPage } from '../e2e/lib/terminal.mjs';
import { realPointer } from '../e2e/lib/x11_pointer.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const rounds = Number(args.includes('--rounds') ? args[args.indexOf('--rounds') + 1] : 12);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return { median: sorted[Math.floor(sorted.length / 2)], min: sorted[0], max: sorted[sorted.length - 1] };
}

// Opens the dialog and makes a press on its title flip the dialog's background.
async function openFlippingDialog(page) {
  await page.keyboard.down('Control');
  await page.keyboard.press('t');
  await page.keyboard.up('Control');
  await page.waitForSelector('.dialog-backdrop .dialog-title');
  return page.evaluate(() => {
    const dialog = document.querySelector('.dialog');
    const title = dialog.querySelector('.dialog-title');
    let flipped = false;
    title.addEventListener('mousedown', (event) => {
      event.preventDefault();
      flipped = !flipped;
      dialog.style.background = flipped ? '#ff0000' : '#0000ff';
    });
    const titleBox = title.getBoundingClientRect();
    const dialogBox = dialog.getBoundingClientRect();
    return {
      click: { x: titleBox.left + titleBox.width / 2, y: titleBox.top + titleBox.height / 2 },
      watch: { x: dialogBox.left + 8, y: dialogBox.bottom - 8 },
    };
  });
}

const app = await startApp({ home: makeHome() });
try {
  const page = await canvasPage(app);
  const spots = await openFlippingDialog(page);
  const pointer = await realPointer(page, app.x11);
  const [clickX, clickY] = pointer.toScreen(spots.click);
  const [watchX, watchY] = pointer.toScreen(spots.watch);
  const { display, authority } = app.x11;
  const looks = { unblurred: true, blurred: false };
  const times = { unblurred: [], blurred: [] };
  for (let round = 0; round < rounds; round += 1) {
    const order = round % 2 ? ['blurred', 'unblurred'] : ['unblurred', 'blurred'];
    for (const look of order) {
      await page.evaluate((on) => document.documentElement.classList.toggle('software-rendering', on), looks[look]);
      await waitFor(
        () => page.$eval('.dialog-backdrop', (element, on) => (getComputedStyle(element).backdropFilter === 'none') === on, looks[look]),
        `the ${look} backdrop`,
      );
      await sleep(500); // let the change reach the screen before the click
      const probe = path.join(HERE, 'x11_pixel_latency.py');
      const output = execFileSync('python3', [probe, display, clickX, clickY, watchX, watchY].map(String), {
        encoding: 'utf8',
        env: { ...process.env, XAUTHORITY: authority },
      });
      times[look].push(Number(output.trim()));
    }
  }
  const unblurred = summary(times.unblurred);
  const blurred = summary(times.blurred);
  console.log(JSON.stringify({ rounds, click_to_pixels_ms: { unblurred, blurred }, blurred_over_unblurred: +(blurred.median / unblurred.median).toFixed(2) }));
} finally {
  await app.stop();
  removeHome(app.home);
}
