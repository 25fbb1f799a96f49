// Terminal output through the real application under Xvfb, set against the bare read loop in the same run.
//   node bench/terminal_output_bench.mjs <flood1|flood8|busy> [--layout grid|row] [--executable PATH] [--rounds N] [--keys N]
// flood1/flood8: bytes per second of `yes | head -c N` that reach the screen (xterm has parsed them: the line
// printed after the flood shows) from 1 or 8 terminals at once, against nalvo_bench_pty_bare running the same
// command in as many terminals; the two alternate within each round.
// busy: 20 terminals print 2,000 lines a second each; meanwhile the page's frames, the round trip of keys typed
// into a 21st terminal (the key event's time stamp to its echo in the rows) and the RSS of the application's
// processes. Needs the build (NALVO_E2E_BUILD_DIR or build/) with its benchmarks; --executable measures another
// program, such as an older build, with the same script.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { buildDir, makeHome, removeHome, startApp, waitFor } from '../e2e/lib/app.mjs';
import { WORKSPACE_ID, canvasPage, screenText, typeInto } from '../e2e/lib/terminal.mjs';

const args = process.argv.slice(2);
const scenario = args[0];
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? args[at + 1] : fallback;
};
const executable = option('--executable', path.join(buildDir(), 'bin', 'nalvo'));
const bareReader = path.join(buildDir(), 'bin', 'nalvo_bench_pty_bare');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function summary(values, digits = 2) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { median: +at(0.5).toFixed(digits), min: +sorted[0].toFixed(digits), max: +sorted[sorted.length - 1].toFixed(digits), p99: +at(0.99).toFixed(digits) };
}

// A workspace whose terminals sit in a grid that the window shows whole (zoom 0.3, sidebar folded), or in
// one row at zoom 0.9, of which the window shows the first two or three.
const layout = option('--layout', 'grid');
const LAYOUTS = {
  grid: { place: (slot) => ({ x: 40 + 500 * (slot % 7), y: 40 + 340 * Math.floor(slot / 7) }), zoom: 0.3 },
  row: { place: (slot) => ({ x: 40 + 500 * slot, y: 40 }), zoom: 0.9 },
};

function writeWorkspace(home, terminals) {
  const folder = path.join(home, '.nalvo', 'workspaces');
  fs.mkdirSync(folder, { recursive: true });
  const now = Date.now();
  const index = { version: 1, activeId: WORKSPACE_ID, workspaces: [{ id: WORKSPACE_ID, name: 'Principal', createdAt: now, lastOpened: now }] };
  const nodes = terminals.map(({ id, label, command }, slot) => ({
    data: { id, kind: 'terminal', label, cwd: null, command, tool: 'shell', model: null, persona: null, icon: null, memoryEnabled: true, agentSessionId: null },
    position: LAYOUTS[layout].place(slot),
    size: { width: 480, height: 320 },
  }));
  const document = { version: 1, nodes, edges: [], viewport: { x: 0, y: 0, zoom: LAYOUTS[layout].zoom }, sidebarExpanded: false, sketchStrokes: [] };
  fs.writeFileSync(path.join(folder, 'index.json'), JSON.stringify(index));
  fs.writeFileSync(path.join(folder, `${WORKSPACE_ID}.json`), JSON.stringify(document));
}

async function openCanvas(home, terminals) {
  writeWorkspace(home, terminals);
  const app = await startApp({ home, executable });
  try {
    const page = await canvasPage(app);
    for (const { id } of terminals) await app.waitForOutput(new RegExp(`\\[create_pty:${id}\\] ok`), 60000);
    return { app, page };
  } catch (error) {
    await app.stop();
    throw error;
  }
}

function bareRead(terminals, command) {
  const { bytes, seconds } = JSON.parse(execFileSync(bareReader, [String(terminals), command], { encoding: 'utf8' }));
  return bytes / seconds;
}

// Every terminal waits for its round's gate file, floods, then prints END-<round> (written octal, so the typed
// command never shows it).
async function flood(terminalCount, rounds) {
  const bytes = terminalCount === 1 ? 20000000 : 5000000;
  const command = `yes | head -c ${bytes}`;
  const home = makeHome();
  const gates = path.join(home, 'gates');
  fs.mkdirSync(gates);
  const terminals = Array.from({ length: terminalCount }, (_, slot) => ({
    id: `terminal-flood-${slot}`,
    label: `flood-${slot}`,
    command: `for r in $(seq 1 ${rounds}); do while [ ! -e ${gates}/go-$r ]; do sleep 0.01; done; ${command}; printf '\\105ND-%s\\n' $r; done`,
  }));
  const { app, page } = await openCanvas(home, terminals);
  const ratios = [];
  const screens = [];
  const bares = [];
  try {
    await sleep(2000);
    for (let round = 1; round <= rounds; round += 1) {
      if (round % 2 === 0) bares.push(bareRead(terminalCount, command));
      const start = Date.now();
      fs.writeFileSync(path.join(gates, `go-${round}`), '');
      const marker = new RegExp(`^END-${round}\\s*$`, 'm');
      await waitFor(async () => {
        for (const { label } of terminals) if (!marker.test((await screenText(page, label)) ?? '')) return false;
        return true;
      }, `round ${round} on screen`, 180000, 50);
      // Through the terminal, each "y\n" becomes "y\r\n".
      screens.push((terminalCount * bytes * 1.5) / ((Date.now() - start) / 1000));
      if (round % 2 === 1) bares.push(bareRead(terminalCount, command));
      ratios.push(screens.at(-1) / bares.at(-1));
    }
  } finally {
    await app.stop();
    removeHome(home);
  }
  const mib = (values) => summary(values.map((value) => value / 2 ** 20), 1);
  return { terminals: terminalCount, rounds, onScreenMiBps: mib(screens), bareReadMiBps: mib(bares), ratio: summary(ratios, 3) };
}

// Resident memory of the program and its engine's processes (kB), found from the launcher's process tree.
function residentKiB(rootPid) {
  const children = new Map();
  const names = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const close = stat.lastIndexOf(')');
      const parent = Number(stat.slice(close + 2).split(' ')[1]);
      names.set(Number(entry), stat.slice(stat.indexOf('(') + 1, close));
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {}
  }
  let application = 0;
  let programs = 0;
  const walk = (pid) => {
    for (const child of children.get(pid) ?? []) {
      try {
        const rss = Number(/VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${child}/status`, 'utf8'))?.[1] ?? 0);
        if (/^(nalvo|QtWebEngineProc)/.test(names.get(child))) application += rss;
        else if (!/^(Xvfb|xvfb-run|sh)$/.test(names.get(child))) programs += rss;
      } catch {}
      walk(child);
    }
  };
  walk(rootPid);
  return { application, programs };
}

const BUSY_PRINTER = `import sys, time
rate, start, printed = 2000, time.monotonic(), 0
while True:
    due = int((time.monotonic() - start) * rate)
    while printed < due:
        sys.stdout.write('%08d compilando m\\u00f3dulo a\\u00e7\\u00e3o \\x1b[32mok\\x1b[0m %s\\n' % (printed, 'x' * 24))
        printed += 1
    sys.stdout.flush()
    time.sleep(0.001)
`;

async function busy(keys) {
  const home = makeHome();
  const printer = path.join(home, 'print_lines.py');
  fs.writeFileSync(printer, BUSY_PRINTER);
  // They start printing once the canvas is up and the typing terminal is ready.
  const gate = path.join(home, 'go');
  const command = `while [ ! -e ${gate} ]; do sleep 0.05; done; python3 ${printer}`;
  const terminals = Array.from({ length: 20 }, (_, slot) => ({ id: `terminal-busy-${slot}`, label: `busy-${slot}`, command }));
  terminals.unshift({ id: 'terminal-typing', label: 'digitar', command: null });
  const { app, page } = await openCanvas(home, terminals);
  try {
    await waitFor(async () => /[$#]\s*$/m.test((await screenText(page, 'digitar')) ?? ''), 'the prompt', 60000);
    await typeInto(page, 'digitar', 'cat > /dev/null\n');
    fs.writeFileSync(gate, '');
    await sleep(5000);
    await page.evaluate(() => {
      const frames = (window.__benchFrames = []);
      const tick = (time) => {
        frames.push(time);
        requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
      window.addEventListener('keydown', (event) => (window.__benchKeyAt = event.timeStamp), true);
    });
    const frameStart = await page.evaluate(() => window.__benchFrames.length);
    const trips = [];
    let typed = '';
    const memory = [];
    for (let key = 0; key < keys; key += 1) {
      const letter = 'abcdefghijklmnopqrstuvwxyz'[key % 26];
      typed += letter;
      const echo = page.evaluate((expected) => {
        const node = [...document.querySelectorAll('.react-flow__node')].find((candidate) => candidate.querySelector('.node-label')?.textContent === 'digitar');
        const rows = node.querySelector('.xterm-rows');
        // An echo that has not come after 30 s counts as 30 s, so a swamped page still gives figures.
        return new Promise((resolve) => {
          setTimeout(() => {
            observer.disconnect();
            resolve(30000);
          }, 30000);
          const check = () => {
            if (!rows.textContent.includes(expected)) return false;
            observer.disconnect();
            resolve(performance.now() - window.__benchKeyAt);
            return true;
          };
          const observer = new MutationObserver(check);
          observer.observe(rows, { childList: true, subtree: true, characterData: true });
          check();
        });
      }, typed);
      echo.catch(() => {}); // awaited below; never left unhandled while the key is pressed
      await page.keyboard.press(letter);
      trips.push(await echo);
      if (key % 10 === 0) memory.push(residentKiB(app.run.child.pid));
      await sleep(150 + Math.random() * 100);
    }
    const frames = await page.evaluate((from) => window.__benchFrames.slice(from), frameStart);
    const intervals = frames.slice(1).map((time, at) => time - frames[at]);
    const seconds = (frames.at(-1) - frames[0]) / 1000;
    const application = memory.map((sample) => sample.application / 1024);
    const programs = memory.map((sample) => sample.programs / 1024);
    return {
      terminals: 20,
      framesPerSecond: +(intervals.length / seconds).toFixed(1),
      frameIntervalMs: summary(intervals, 1),
      keyRoundTripMs: summary(trips, 1),
      rssMiB: { application: summary(application, 0), terminalPrograms: summary(programs, 0) },
    };
  } finally {
    await app.stop();
    removeHome(home);
  }
}

const rounds = Number(option('--rounds', '5'));
let result;
if (scenario === 'flood1') result = await flood(1, rounds);
else if (scenario === 'flood8') result = await flood(8, rounds);
else if (scenario === 'busy') result = await busy(Number(option('--keys', '60')));
else {
  console.error('usage: node bench/terminal_output_bench.mjs <flood1|flood8|busy> [--layout grid|row] [--executable PATH] [--rounds N] [--keys N]');
  process.exit(2);
}
console.log(JSON.stringify({ scenario, layout, executable, ...result }, null, 2));
