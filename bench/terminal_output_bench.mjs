// Terminal output through the real application under Xvfb, each figure set against a baseline in the same run.
//   node bench/terminal_output_bench.mjs <scenario> [--layout grid|row] [--executable PATH] [--baseline PATH]
//        [--rounds N] [--keys N] [--runs N] [--spinners N] [--seconds N]
// flood1/flood8: bytes per second of `yes | head -c N` that reach the screen (xterm has parsed them: the line
// printed after the flood shows) from 1 or 8 terminals at once, against nalvo_bench_pty_bare running the same
// command in as many terminals; the two alternate within each round.
// busy: 20 terminals print 2,000 lines a second each; meanwhile the page's frames, the round trip of keys typed
// into a 21st terminal (the key event's time stamp to its echo in the rows) and the RSS of the application's
// processes. --spinners N keeps N processes spinning on the machine meanwhile.
// flood4: 4 terminals in sight run `yes` for 60 s while keys are typed into a fifth: the keys' round trip, the
// growth of the application's memory (all its processes) over the floods, and the echo in the second after.
// gui: the GUI thread's CPU time (its own counters, as RUSAGE_THREAD keeps them) per MiB of one terminal's flood.
// redraw: 12 terminals redraw a full screen 30 times a second and 4 run `yes`, for --seconds (300): the
// application's memory, the round trip of keys typed into a 17th terminal, and how long Ctrl+C takes to end
// each flooding program.
// busy, flood4 and gui alternate --executable (the build's program by default) with --baseline (an older
// build) for --runs runs, paired run by run. Needs the build (NALVO_E2E_BUILD_DIR or build/) with its benchmarks.
import { execFileSync, spawn } from 'node:child_process';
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
const baseline = option('--baseline', null);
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

async function openCanvas(home, terminals, program = executable) {
  writeWorkspace(home, terminals);
  const app = await startApp({ home, executable: program });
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

// A full screen of 24 rows redrawn from the top 30 times a second, as a busy TUI does.
const REDRAWER = `import sys, time
frame = 0
while True:
    rows = ''.join('\\x1b[%d;1H\\x1b[3%dm%06d %s\\x1b[0m' % (row + 1, (frame + row) % 7 + 1, frame, ('redesenho ' * 7)[:70]) for row in range(24))
    sys.stdout.write('\\x1b[H' + rows)
    sys.stdout.flush()
    frame += 1
    time.sleep(1 / 30)
`;

// `count` processes that spin on the CPU until stopped.
function startSpinners(count) {
  const spinners = Array.from({ length: count }, () => spawn('sh', ['-c', 'while :; do :; done'], { stdio: 'ignore' }));
  return () => spinners.forEach((spinner) => spinner.kill('SIGKILL'));
}

// CPU seconds of one thread of `pid` (its own user and system time), the GUI thread when `tid` is the pid.
function threadCpuSeconds(pid, tid = pid) {
  const stat = fs.readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;
}

// Starts the page's frame counter and the key time stamps the round trips are measured from.
function watchFramesAndKeys(page) {
  return page.evaluate(() => {
    const frames = (window.__benchFrames = []);
    const tick = (time) => {
      frames.push(time);
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    window.addEventListener('keydown', (event) => (window.__benchKeyAt = event.timeStamp), true);
  });
}

async function framesPerSecond(page, from) {
  const frames = await page.evaluate((from) => window.__benchFrames.slice(from), from);
  const intervals = frames.slice(1).map((time, at) => time - frames[at]);
  return { framesPerSecond: +(intervals.length / ((frames.at(-1) - frames[0]) / 1000)).toFixed(1), frameIntervalMs: summary(intervals, 1) };
}

// Types one more key into the terminal `label` (focused already) and answers its round trip: the key
// event's time stamp to its echo in the rows; 30 s when it never comes, so a swamped page still gives figures.
async function keyTrip(page, label, typed, key) {
  await page.evaluate(
    (label, expected) => {
      const node = [...document.querySelectorAll('.react-flow__node')].find((candidate) => candidate.querySelector('.node-label')?.textContent === label);
      const rows = node.querySelector('.xterm-rows');
      window.__benchKeyAt = undefined;
      window.__benchEcho = new Promise((resolve) => {
        const timer = setTimeout(() => {
          observer.disconnect();
          resolve(30000);
        }, 30000);
        const check = () => {
          if (window.__benchKeyAt === undefined || !rows.textContent.includes(expected)) return;
          observer.disconnect();
          clearTimeout(timer);
          resolve(performance.now() - window.__benchKeyAt);
        };
        const observer = new MutationObserver(check);
        observer.observe(rows, { childList: true, subtree: true, characterData: true });
      });
    },
    label,
    typed,
  );
  await page.keyboard.press(key);
  return page.evaluate(() => window.__benchEcho);
}

// Keys typed one after another into `label` (a terminal running `cat`), `count` of them or until `until` passes.
async function typeKeys(page, label, { count = Infinity, until = Infinity, prefix = 'Q', pause = () => 150 + Math.random() * 100, each = () => {} }) {
  const letters = 'qwertyuiopasdfghjklzxcvbnm';
  let typed = prefix;
  const trips = [];
  for (let key = 0; key < count && Date.now() < until; key += 1) {
    typed += letters[key % letters.length];
    trips.push(await keyTrip(page, label, typed, typed.at(-1)));
    each(key);
    await sleep(pause());
  }
  return trips;
}

// A terminal that echoes what is typed into it and nothing else.
async function typingTerminal(page, label) {
  await waitFor(async () => /[$#]\s*$/m.test((await screenText(page, label)) ?? ''), 'the prompt', 60000);
  await typeInto(page, label, 'cat > /dev/null\n');
  await sleep(500);
  await page.keyboard.press('Q');
}

// Resident MiB of the application's processes (the program and its engine's).
const applicationMiB = (app) => residentKiB(app.run.child.pid).application / 1024;

async function busyRun(program, keys, spinnerCount) {
  const home = makeHome();
  const printer = path.join(home, 'print_lines.py');
  fs.writeFileSync(printer, BUSY_PRINTER);
  // They start printing once the canvas is up and the typing terminal is ready.
  const gate = path.join(home, 'go');
  const command = `while [ ! -e ${gate} ]; do sleep 0.05; done; python3 ${printer}`;
  const terminals = Array.from({ length: 20 }, (_, slot) => ({ id: `terminal-busy-${slot}`, label: `busy-${slot}`, command }));
  terminals.unshift({ id: 'terminal-typing', label: 'digitar', command: null });
  const { app, page } = await openCanvas(home, terminals, program);
  const stopSpinners = startSpinners(spinnerCount);
  try {
    await typingTerminal(page, 'digitar');
    fs.writeFileSync(gate, '');
    // Every printer runs (a loaded machine starts 20 shells slowly) before anything is measured.
    const printers = () => execFileSync('pgrep', ['-c', '-f', `^python3 ${printer}`], { encoding: 'utf8' }).trim();
    await waitFor(() => printers() === '20', 'the printers', 120000).catch(() => {});
    await sleep(5000);
    await watchFramesAndKeys(page);
    const memory = [];
    const trips = await typeKeys(page, 'digitar', { count: keys, each: (key) => key % 10 === 0 && memory.push(residentKiB(app.run.child.pid)) });
    return {
      ...(await framesPerSecond(page, 0)),
      keyRoundTripMs: summary(trips, 1),
      rssMiB: { application: summary(memory.map((sample) => sample.application / 1024), 0), terminalPrograms: summary(memory.map((sample) => sample.programs / 1024), 0) },
    };
  } finally {
    stopSpinners();
    await app.stop();
    removeHome(home);
  }
}

// 4 terminals in sight run `yes` for 60 s; keys go into a fifth meanwhile and in the second after.
async function flood4Run(program) {
  const home = makeHome();
  const gate = path.join(home, 'go');
  const terminals = Array.from({ length: 4 }, (_, slot) => ({
    id: `terminal-yes-${slot}`,
    label: `yes-${slot}`,
    command: `while [ ! -e ${gate} ]; do sleep 0.05; done; timeout 60 yes`,
  }));
  terminals.unshift({ id: 'terminal-typing', label: 'digitar', command: null });
  const { app, page } = await openCanvas(home, terminals, program);
  try {
    await typingTerminal(page, 'digitar');
    await watchFramesAndKeys(page);
    fs.writeFileSync(gate, '');
    const started = Date.now();
    await sleep(2000);
    const memoryAtStart = applicationMiB(app);
    let memoryPeak = memoryAtStart;
    const trips = await typeKeys(page, 'digitar', { until: started + 58000, each: () => (memoryPeak = Math.max(memoryPeak, applicationMiB(app))) });
    const memoryAtEnd = applicationMiB(app);
    // The floods end at 60 s (their programs' own timeout); the echo in the second that follows.
    await waitFor(() => !execFileSync('ps', ['-eo', 'args'], { encoding: 'utf8' }).split('\n').some((line) => line.startsWith('timeout 60 yes')), 'the floods to end', 120000, 20);
    const ended = Date.now();
    await page.keyboard.press('Z');
    const after = await typeKeys(page, 'digitar', { until: ended + 1000, prefix: 'Z', pause: () => 50 });
    return {
      keyRoundTripMs: summary(trips, 1),
      applicationMiB: { atStart: +memoryAtStart.toFixed(0), atEnd: +memoryAtEnd.toFixed(0), peak: +memoryPeak.toFixed(0), growth: +(memoryAtEnd - memoryAtStart).toFixed(0) },
      echoAfterFloodsMs: summary(after, 1),
      echoAfterFloodsKeys: after.length,
    };
  } finally {
    await app.stop();
    removeHome(home);
  }
}

// One terminal's flood of 20 MB of `yes`: the GUI thread's CPU seconds per MiB that reached the screen.
async function guiRun(program) {
  const home = makeHome();
  const gate = path.join(home, 'go');
  const bytes = 20000000;
  const terminals = [{ id: 'terminal-flood-0', label: 'flood-0', command: `while [ ! -e ${gate} ]; do sleep 0.01; done; yes | head -c ${bytes}; printf '\\105ND-%s\\n' 1` }];
  const { app, page } = await openCanvas(home, terminals, program);
  try {
    await sleep(2000);
    const pid = app.programPid();
    const before = threadCpuSeconds(pid);
    const start = Date.now();
    fs.writeFileSync(gate, '');
    await waitFor(async () => /^END-1\s*$/m.test((await screenText(page, 'flood-0')) ?? ''), 'the flood on screen', 180000, 50);
    const seconds = (Date.now() - start) / 1000;
    const mib = (bytes * 1.5) / 2 ** 20;
    return { guiCpuMsPerMiB: +((1000 * (threadCpuSeconds(pid) - before)) / mib).toFixed(2), onScreenMiBps: +(mib / seconds).toFixed(1) };
  } finally {
    await app.stop();
    removeHome(home);
  }
}

// The numbers of a run's figures by their path ("keyRoundTripMs.p99").
function figures(run, prefix = '', into = {}) {
  for (const [key, value] of Object.entries(run)) {
    if (typeof value === 'number') into[prefix + key] = value;
    else if (value && typeof value === 'object') figures(value, `${prefix}${key}.`, into);
  }
  return into;
}

// `runs` rounds of the baseline then the subject; each figure's median and spread (min, max) over the runs,
// for the subject, the baseline and their ratio run by run.
async function paired(runs, measure) {
  const subject = [];
  const base = [];
  // A run whose page stopped answering counts as failed; its pair is left out of the ratios.
  const attempt = (program) => measure(program).catch((error) => ({ failed: String(error).split('\n')[0] }));
  for (let run = 0; run < runs; run += 1) {
    if (baseline) base.push(await attempt(baseline));
    subject.push(await attempt(executable));
    console.error(JSON.stringify({ run, load: fs.readFileSync('/proc/loadavg', 'utf8').trim(), subject: subject.at(-1), baseline: base.at(-1) }));
  }
  const digest = {};
  const measured = subject.find((run) => !run.failed);
  for (const name of Object.keys(measured ? figures(measured) : {})) {
    const ours = subject.map((run) => figures(run)[name]);
    digest[name] = { subject: summary(ours.filter((value) => value !== undefined)) };
    const theirs = base.map((run) => figures(run)[name]);
    const pairs = ours.map((value, at) => [value, theirs[at]]).filter(([a, b]) => a !== undefined && b !== undefined);
    if (theirs.some((value) => value !== undefined)) digest[name].baseline = summary(theirs.filter((value) => value !== undefined));
    if (pairs.length) digest[name].ratio = summary(pairs.map(([a, b]) => a / b), 3);
  }
  digest.failedRuns = { subject: subject.filter((run) => run.failed).length, baseline: base.filter((run) => run.failed).length };
  return { digest, runs: subject, baselineRuns: base };
}

// 12 terminals redrawing and 4 floods, for `seconds`; then Ctrl+C into each flood.
async function redraw(seconds) {
  const home = makeHome();
  const redrawer = path.join(home, 'redraw.py');
  fs.writeFileSync(redrawer, REDRAWER);
  const gate = path.join(home, 'go');
  const wait = `while [ ! -e ${gate} ]; do sleep 0.05; done`;
  const terminals = [
    ...Array.from({ length: 12 }, (_, slot) => ({ id: `terminal-redraw-${slot}`, label: `tela-${slot}`, command: `${wait}; python3 ${redrawer}` })),
    ...Array.from({ length: 4 }, (_, slot) => ({ id: `terminal-yes-${slot}`, label: `yes-${slot}`, command: `${wait}; yes inunda-${slot}` })),
  ];
  terminals.unshift({ id: 'terminal-typing', label: 'digitar', command: null });
  const { app, page } = await openCanvas(home, terminals);
  try {
    await typingTerminal(page, 'digitar');
    await watchFramesAndKeys(page);
    fs.writeFileSync(gate, '');
    await sleep(3000);
    const memory = [];
    const started = Date.now();
    const trips = await typeKeys(page, 'digitar', {
      until: started + seconds * 1000,
      pause: () => 400 + Math.random() * 200,
      each: (key) => key % 10 === 0 && memory.push(residentKiB(app.run.child.pid).application / 1024),
    });
    // Ctrl+C into each flood: from the key to the end of its `yes`.
    const interrupts = [];
    for (let slot = 0; slot < 4; slot += 1) {
      const running = () => execFileSync('ps', ['-eo', 'args'], { encoding: 'utf8' }).split('\n').some((line) => line.trim() === `yes inunda-${slot}`);
      await page.click(`.react-flow__node[data-id="terminal-yes-${slot}"] .terminal-body`);
      const pressed = Date.now();
      await page.keyboard.down('Control');
      await page.keyboard.press('c');
      await page.keyboard.up('Control');
      await waitFor(() => !running(), `yes-${slot} to end`, 60000, 10).catch(() => {});
      interrupts.push(Date.now() - pressed);
    }
    return { seconds, keyRoundTripMs: summary(trips, 1), applicationMiB: summary(memory, 0), ctrlCMs: summary(interrupts, 0) };
  } finally {
    await app.stop();
    removeHome(home);
  }
}

const rounds = Number(option('--rounds', '5'));
const runs = Number(option('--runs', '3'));
let result;
if (scenario === 'flood1') result = await flood(1, rounds);
else if (scenario === 'flood8') result = await flood(8, rounds);
else if (scenario === 'busy') result = await paired(runs, (program) => busyRun(program, Number(option('--keys', '60')), Number(option('--spinners', '0'))));
else if (scenario === 'flood4') result = await paired(runs, flood4Run);
else if (scenario === 'gui') result = await paired(runs, guiRun);
else if (scenario === 'redraw') result = await redraw(Number(option('--seconds', '300')));
else {
  console.error('usage: node bench/terminal_output_bench.mjs <flood1|flood8|busy|flood4|gui|redraw> [--layout grid|row] [--executable PATH] [--baseline PATH] [--rounds N] [--keys N] [--runs N] [--spinners N] [--seconds N]');
  process.exit(2);
}
console.log(JSON.stringify({ scenario, layout, executable, baseline, ...result }, null, 2));
