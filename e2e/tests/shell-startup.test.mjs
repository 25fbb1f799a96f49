// Start-up: the setup sequence's effects, the page's DevTools endpoint on loopback, and the single instance.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { PAGE_DEVTOOLS_PORT, launchAgain, removeHome, startApp, waitFor } from '../lib/app.mjs';

let app;

before(async () => {
  app = await startApp();
  await app.mainPage();
});

after(async () => {
  if (app) {
    await app.stop();
    removeHome(app.home);
  }
});

// Local addresses listening on `port`, read from the kernel's table ("0100007F" is 127.0.0.1).
function listeners(port) {
  const wanted = port.toString(16).toUpperCase().padStart(4, '0');
  return fs
    .readFileSync('/proc/net/tcp', 'utf8')
    .split('\n')
    .slice(1)
    .map((line) => line.trim().split(/\s+/))
    .filter((fields) => fields.length > 3 && fields[3] === '0A' && fields[1].endsWith(`:${wanted}`))
    .map((fields) => fields[1].split(':')[0]);
}

describe('the setup sequence', () => {
  it('installs the skill and the companion', async () => {
    await app.waitForOutput(/\[bridge\] CLI copiado pra .*\n/);
    const skill = path.join(app.home, '.claude', 'skills', 'nalvo', 'SKILL.md');
    const companion = path.join(app.home, '.nalvo', 'bin', 'nalvo');
    assert.ok(fs.readFileSync(skill, 'utf8').length > 0);
    assert.ok(fs.statSync(companion).mode & 0o100, 'the companion is executable');
    assert.match(app.stdout, new RegExp(`\\[skill\\] instalada em ${skill}\\n`));
    assert.match(app.stdout, new RegExp(`\\[bridge\\] CLI copiado pra ${companion}\\n`));
  });

  it('starts the bridge on the port it prints', async () => {
    const [, port] = await app.waitForOutput(/\[bridge\] servidor IPC em 127\.0\.0\.1:(\d+)\n/);
    await new Promise((resolve, reject) => {
      const socket = net.connect(Number(port), '127.0.0.1', () => {
        socket.destroy();
        resolve();
      });
      socket.on('error', reject);
    });
  });

  it('starts the four watchers, in order, after the bridge', async () => {
    await app.waitForOutput(/observando .*\/html\n/);
    const order = ['servidor IPC', '/.nalvo/notes', '/.nalvo/memory', '/.nalvo/diagrams', '/.nalvo/html'].map((text) =>
      app.stdout.indexOf(text),
    );
    assert.ok(order.every((at) => at >= 0), app.stdout);
    assert.deepEqual([...order].sort((a, b) => a - b), order);
  });

  it("exposes the page's DevTools only where the tests asked Qt for them, on loopback", () => {
    const addresses = listeners(PAGE_DEVTOOLS_PORT);
    assert.ok(addresses.length > 0);
    assert.deepEqual([...new Set(addresses)], ['0100007F']);
    assert.deepEqual(listeners(9333), [], 'the main engine never listens on the overlay port');
  });
});

// The icons of an X window's _NET_WM_ICON: [{size, pixels (ARGB)}].
function windowIcons({ display, authority }, title) {
  const env = { ...process.env, DISPLAY: display, XAUTHORITY: authority };
  const run = (command, args) => {
    const result = spawnSync(command, args, { env, encoding: 'utf8', maxBuffer: 1 << 26 });
    if (result.status !== 0) throw new Error(`${command}: ${result.stderr}${result.error || ''}`);
    return result.stdout.trim();
  };
  const window = run('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`]).split('\n')[0];
  const values = run('xprop', ['-id', window, '-notype', '-f', '_NET_WM_ICON', '32c', '_NET_WM_ICON'])
    .replace(/^_NET_WM_ICON = /, '')
    .split(', ')
    .map(Number);
  const icons = [];
  for (let at = 0; at < values.length; ) {
    const [width, height] = values.slice(at, at + 2);
    icons.push({ size: `${width}x${height}`, pixels: values.slice(at + 2, at + 2 + width * height) });
    at += 2 + width * height;
  }
  return icons;
}

describe('the main window', () => {
  it('shows the mascot as its icon, at 32, 128 and 256 pixels', () => {
    const icons = windowIcons(app.x11, 'Nalvo');
    assert.deepEqual(icons.map((icon) => icon.size).sort(), ['128x128', '256x256', '32x32']);
    const small = icons.find((icon) => icon.size === '32x32').pixels;
    const alpha = (x, y) => small[y * 32 + x] >>> 24;
    assert.equal(alpha(16, 16), 255, 'the face is opaque');
    assert.equal(alpha(0, 0), 0, 'the corners are transparent');
  });
});

describe('a second launch', () => {
  it('exits 0 and leaves exactly one main window, which gets the focus', async () => {
    const page = await app.mainPage();
    const before = app.stdout;
    const second = await launchAgain(app.home);
    assert.equal(second.code, 0, second.stderr);
    assert.doesNotMatch(second.stdout, /servidor IPC|observando|instalada/);
    assert.equal((await app.pagesAt('nalvo://localhost/')).length, 1);
    await waitFor(() => page.evaluate(() => document.hasFocus()), 'the main window to have the focus');
    // The running program started nothing new.
    assert.equal(app.stdout.split('servidor IPC').length, before.split('servidor IPC').length);
  });
});
