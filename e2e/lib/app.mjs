// Starts the real desktop program under Xvfb with a temporary HOME and drives it over DevTools.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

// The main page's DevTools endpoint exists only because the tests ask Qt for it, on a port of their own.
export const PAGE_DEVTOOLS_PORT = 9334;
export const DEVTOOLS_URL = `http://127.0.0.1:${PAGE_DEVTOOLS_PORT}`;
// The overlay browser's endpoint, the one agents are given.
export const OVERLAY_DEVTOOLS_PORT = 9333;
const HERE = path.dirname(fileURLToPath(import.meta.url));
const REPO = path.resolve(HERE, '..', '..');

export function buildDir() {
  return path.resolve(process.env.NALVO_E2E_BUILD_DIR || path.join(REPO, 'build'));
}

export function appPath() {
  return path.join(buildDir(), 'bin', 'nalvo');
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// `promise`, or null once `ms` pass; the timer never keeps the test process alive.
function within(promise, ms) {
  let timer;
  const expired = new Promise((resolve) => {
    timer = setTimeout(() => resolve(null), ms);
  });
  return Promise.race([promise, expired]).finally(() => clearTimeout(timer));
}

// Polls `probe` until it answers something truthy; throws with `what` after `timeout` ms.
export async function waitFor(probe, what, timeout = 20000, every = 100) {
  const deadline = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      const value = await probe();
      if (value) return value;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}${last ? `: ${last}` : ''}`);
    await sleep(every);
  }
}

async function devtoolsAnswers(port = PAGE_DEVTOOLS_PORT) {
  try {
    const response = await fetch(`http://127.0.0.1:${port}/json/version`);
    return response.ok;
  } catch {
    return false;
  }
}

// A HOME of its own, with a fake xdg-open that records what the program hands to the system, and a
// runtime folder of its own (so the single-instance name belongs to this test).
export function makeHome() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'nalvo-e2e-'));
  fs.mkdirSync(path.join(home, 'runtime'), { mode: 0o700 });
  const bin = path.join(home, 'fake-bin');
  fs.mkdirSync(bin);
  const opener = path.join(bin, 'xdg-open');
  fs.writeFileSync(opener, `#!/bin/sh\nprintf '%s\\n' "$*" >> "${path.join(home, 'opened.txt')}"\n`);
  fs.chmodSync(opener, 0o755);
  return home;
}

const CI_VARIABLE = /^(CI|CI_.*|CONTINUOUS_INTEGRATION|BUILD_NUMBER|RUN_ID|GITHUB_ACTIONS)$/;

// `changes` sets variables, or removes those given as null.
function environmentFor(home, changes = {}) {
  const env = {
    ...process.env,
    HOME: home,
    PATH: `${path.join(home, 'fake-bin')}:${process.env.PATH}`,
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${PAGE_DEVTOOLS_PORT}`,
    XDG_RUNTIME_DIR: path.join(home, 'runtime'),
  };
  for (const name of ['XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME', 'USERPROFILE', 'DISPLAY', 'WAYLAND_DISPLAY'])
    delete env[name];
  // The program runs as on a user's desktop, not in the CI job that runs the tests: an agent CLI
  // that sees CI's variables takes its terminal for a job without a user (gemini wants piped input).
  for (const name of Object.keys(env)) if (CI_VARIABLE.test(name)) delete env[name];
  for (const [name, value] of Object.entries(changes)) {
    if (value === null) delete env[name];
    else env[name] = value;
  }
  return env;
}

// Runs `script` under `xvfb-run -a` (the program is "$2", then `args`); the display it got and its
// X authority go to `displayFile` first.
function underXvfb(home, displayFile, { executable = appPath(), script = 'exec "$2"', args = [], changes = {} } = {}) {
  const child = spawn(
    'xvfb-run',
    ['-a', '-s', '-screen 0 1600x1000x24', 'sh', '-c', `printf "%s\\n%s" "$DISPLAY" "$XAUTHORITY" > "$1"; ${script}`, 'sh', displayFile, executable, ...args],
    { env: environmentFor(home, changes), detached: true, stdio: ['ignore', 'pipe', 'pipe'] },
  );
  const run = { child, stdout: '', stderr: '', exited: null };
  child.stdout.on('data', (chunk) => (run.stdout += chunk));
  child.stderr.on('data', (chunk) => (run.stderr += chunk));
  run.done = new Promise((resolve) => child.on('exit', (code, signal) => resolve((run.exited = { code, signal }))));
  return run;
}

// One program at a time on this machine (the DevTools ports and the single-instance name are fixed):
// test processes take a lock folder holding the owner's pid; a dead owner's lock is taken over.
const LOCK = path.join(os.tmpdir(), 'nalvo-e2e.lock');

function ownerAlive() {
  try {
    process.kill(Number(fs.readFileSync(path.join(LOCK, 'pid'), 'utf8')), 0);
    return true;
  } catch (error) {
    return error.code === 'EPERM';
  }
}

async function takeLock() {
  await waitFor(() => {
    try {
      fs.mkdirSync(LOCK);
      fs.writeFileSync(path.join(LOCK, 'pid'), String(process.pid));
      return true;
    } catch (error) {
      if (error.code !== 'EEXIST') throw error;
      if (!ownerAlive()) fs.rmSync(LOCK, { recursive: true, force: true });
      return false;
    }
  }, 'the end-to-end lock', 600000, 250);
}

function releaseLock() {
  try {
    if (fs.readFileSync(path.join(LOCK, 'pid'), 'utf8') === String(process.pid)) fs.rmSync(LOCK, { recursive: true, force: true });
  } catch {}
}

export class App {
  constructor(home, run, displayFile, executable) {
    this.home = home;
    this.run = run;
    this.displayFile = displayFile;
    this.executable = executable;
    this.browser = null;
  }

  get stdout() {
    return this.run.stdout;
  }
  get stderr() {
    return this.run.stderr;
  }
  // {display, authority} of the program's Xvfb server.
  get x11() {
    const [display, authority] = fs.readFileSync(this.displayFile, 'utf8').split('\n');
    return { display, authority };
  }

  // Waits for a line of standard output matching `pattern`; answers the match.
  waitForOutput(pattern, timeout = 20000) {
    return waitFor(() => this.run.stdout.match(pattern), `output ${pattern}`, timeout);
  }

  // The main window's page, once the shell API is installed in it.
  async mainPage() {
    const page = await waitFor(async () => {
      const pages = await this.browser.pages();
      return pages.find((candidate) => candidate.url().startsWith('nalvo://localhost/'));
    }, 'the main page');
    await page.waitForFunction(() => typeof window.__NALVO_SHELL__ === 'object', { timeout: 20000 });
    return page;
  }

  // Pages of the engine whose address starts with `prefix`.
  async pagesAt(prefix) {
    const pages = await this.browser.pages();
    return pages.filter((candidate) => candidate.url().startsWith(prefix));
  }

  // Calls a named command in the main page; answers {ok, value} so rejections can be compared.
  async invoke(name, args) {
    const page = await this.mainPage();
    return page.evaluate(
      (name, args) =>
        window.__NALVO_SHELL__.invoke(name, args).then(
          (value) => ({ ok: true, value }),
          (error) => ({ ok: false, value: error }),
        ),
      name,
      args,
    );
  }

  async stop() {
    if (this.browser) await this.browser.disconnect().catch(() => {});
    if (!this.run.exited) {
      try {
        process.kill(-this.run.child.pid, 'SIGTERM');
      } catch {}
      const ended = await within(this.run.done, 10000);
      if (!ended) {
        try {
          process.kill(-this.run.child.pid, 'SIGKILL');
        } catch {}
        await this.run.done;
      }
    }
    await waitFor(async () => !(await devtoolsAnswers()), 'the DevTools port to close', 20000);
    await waitFor(async () => !(await devtoolsAnswers(OVERLAY_DEVTOOLS_PORT)), 'the overlay browser to end', 20000);
    releaseLock();
  }

  // The pid of the program itself (not of xvfb-run around it): the one whose HOME is this run's.
  programPid() {
    const executable = fs.realpathSync(this.executable);
    return processesWithHome(this.home).find((pid) => {
      try {
        return fs.readlinkSync(`/proc/${pid}/exe`) === executable;
      } catch {
        return false;
      }
    }) ?? null;
  }
}

// The processes whose environment has HOME=`home`: a run's program and what its terminals started.
export function processesWithHome(home) {
  const pids = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (fs.readFileSync(`/proc/${entry}/environ`, 'utf8').split('\0').includes(`HOME=${home}`)) pids.push(Number(entry));
    } catch {}
  }
  return pids;
}

// A terminal's program may outlive the run's hang-up for a while, finishing its own writes (claude
// does): waited for, then killed, so that the home can go.
export async function endProgramsOf(home, timeout = 30000) {
  const ended = await waitFor(() => processesWithHome(home).length === 0, `the programs of ${home} to end`, timeout).catch(() => false);
  if (ended) return;
  for (const pid of processesWithHome(home)) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {}
  }
  await waitFor(() => processesWithHome(home).length === 0, `the programs of ${home} killed`);
}

// Starts the program (the build's, or a copy at `executable`) with a fresh HOME (or the given one)
// and connects to its page's DevTools endpoint. With `pageDevtools` false the program runs as users
// start it, with no page endpoint: the run is up once the bridge is.
// `env` adds variables to the program's environment (and so to its terminals').
export async function startApp({ home = makeHome(), executable = appPath(), pageDevtools = true, env = {} } = {}) {
  if (!fs.existsSync(executable)) throw new Error(`the desktop program is not built: ${executable}`);
  await takeLock();
  try {
    await waitFor(async () => !(await devtoolsAnswers()), `another program to free port ${PAGE_DEVTOOLS_PORT}`, 180000);
  } catch (error) {
    releaseLock();
    throw error;
  }
  const displayFile = path.join(home, '.display');
  const changes = pageDevtools ? { ...env } : { ...env, QTWEBENGINE_REMOTE_DEBUGGING: null };
  const app = new App(home, underXvfb(home, displayFile, { executable, changes }), displayFile, executable);
  try {
    await waitFor(() => {
      if (app.run.exited) throw new Error(`the program exited early: ${JSON.stringify(app.run.exited)}\n${app.stderr}`);
      return pageDevtools ? devtoolsAnswers() : /\[bridge\] servidor IPC em/.test(app.stdout);
    }, 'the program to be up', 60000);
    if (pageDevtools) app.browser = await puppeteer.connect({ browserURL: DEVTOOLS_URL, defaultViewport: null });
  } catch (error) {
    await app.stop();
    throw error;
  }
  return app;
}

// Runs one more launch of the program with `home` (and the environment `changes`) and answers
// its exit status and output.
export async function launchAgain(home, changes = {}) {
  const run = underXvfb(home, path.join(home, '.display-again'), { changes });
  const exited = await within(run.done, 60000);
  if (!exited) {
    process.kill(-run.child.pid, 'SIGKILL');
    throw new Error('the second launch did not exit');
  }
  return { ...exited, stdout: run.stdout, stderr: run.stderr };
}

// Starts `count` copies of the program at the same moment, on one display, with one HOME and the
// environment `changes`. Answers {copies, home, stop}: copies[i]() reads {code (null while it
// runs), stdout, stderr}; stop() ends whichever still runs.
export async function launchTogether(count, { home = makeHome(), changes = {} } = {}) {
  await takeLock();
  await waitFor(async () => !(await devtoolsAnswers()), `another program to free port ${PAGE_DEVTOOLS_PORT}`, 180000);
  const outputs = fs.mkdtempSync(path.join(home, 'copies-'));
  const script = 'i=0; while [ $i -lt "$4" ]; do ("$2" >"$3/out.$i" 2>"$3/err.$i"; echo $? >"$3/code.$i") & i=$((i+1)); done; wait';
  const run = underXvfb(home, path.join(home, '.display-together'), { script, args: [outputs, String(count)], changes });
  const read = (name) => {
    try {
      return fs.readFileSync(path.join(outputs, name), 'utf8');
    } catch {
      return null;
    }
  };
  const copies = Array.from({ length: count }, (_, i) => () => {
    const code = read(`code.${i}`);
    return { code: code === null ? null : Number(code), stdout: read(`out.${i}`) || '', stderr: read(`err.${i}`) || '' };
  });
  return { copies, home, stop: () => new App(home, run, null).stop() };
}

// Asks the window titled `title` on `display` to close, as its close button does (WM_DELETE_WINDOW).
export function closeWindow({ display, authority }, title) {
  const result = spawnSync('python3', [path.join(HERE, 'x11_close.py'), display, title], {
    encoding: 'utf8',
    env: { ...process.env, XAUTHORITY: authority },
  });
  if (result.status !== 0) throw new Error(`closing "${title}" failed: ${result.stderr}${result.error || ''}`);
}

export function removeHome(home) {
  // A program the run started may still write its last files into the home as it ends.
  fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
}
