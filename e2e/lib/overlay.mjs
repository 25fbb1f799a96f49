// The browser overlay from outside, as agents and people reach it: Playwright on its DevTools port,
// and real X input (xdotool) on its window.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import { chromium } from 'playwright-core';
import { OVERLAY_DEVTOOLS_PORT, waitFor } from './app.mjs';

export const OVERLAY_ENDPOINT = `http://127.0.0.1:${OVERLAY_DEVTOOLS_PORT}`;
export const OVERLAY_TITLE = 'Navegador - Nalvo';

// A site on loopback for the overlay to show: `pages` maps a path to its HTML, or to a function of
// the site's port giving it; other paths answer 404. Answers {origin, port, server}.
export async function serveSite(pages) {
  const server = http.createServer((request, response) => {
    const page = pages[new URL(request.url, 'http://x').pathname];
    const body = typeof page === 'function' ? page(server.address().port) : page;
    response.writeHead(body ? 200 : 404, { 'content-type': 'text/html; charset=utf-8' });
    response.end(body || 'not found');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return { origin: `http://127.0.0.1:${port}`, port, server };
}

// An agent's connection to the overlay browser, as the skill file shows it.
export function connectOverlay() {
  return waitFor(() => chromium.connectOverCDP(OVERLAY_ENDPOINT), 'the overlay DevTools endpoint', 60000, 250);
}

// Every page the overlay browser has, in all its contexts.
export function overlayPages(browser) {
  return browser.contexts().flatMap((context) => context.pages());
}

// The overlay page whose address is `url` (or matches it, when a RegExp).
export function overlayPage(browser, url, timeout = 30000) {
  const matches = (page) => (url instanceof RegExp ? url.test(page.url()) : page.url() === url);
  return waitFor(() => overlayPages(browser).find(matches), `the overlay at ${url}`, timeout);
}

// Runs xdotool on the program's display; answers its output, trimmed.
export function xdotool(app, ...args) {
  const { display, authority } = app.x11;
  return execFileSync('xdotool', args, { encoding: 'utf8', env: { ...process.env, DISPLAY: display, XAUTHORITY: authority } }).trim();
}

// The X id of the overlay's own Qt window while it is mapped; null while it is hidden.
export function shownOverlayWindow(app) {
  try {
    return xdotool(app, 'search', '--onlyvisible', '--name', `^${OVERLAY_TITLE}$`).split('\n')[0];
  } catch {
    return null; // xdotool answers 1 while nothing matches
  }
}

// The X id of the overlay's own Qt window, once it is mapped.
export function overlayWindow(app) {
  return waitFor(() => shownOverlayWindow(app), 'the overlay window');
}

// A person's click at (x, y) inside the window's client area.
export function clickInWindow(app, window, x, y) {
  xdotool(app, 'mousemove', '--window', window, String(x), String(y));
  xdotool(app, 'click', '1');
}

// The shell's navigation bar, in the window's own coordinates: 40 px high above the page, its buttons
// 30 px wide from 8 px in with 6 px between them, the address field after them.
export const BAR_HEIGHT = 40;
const BAR_PLACES = { Voltar: [23, 20], Avancar: [59, 20], Recarregar: [95, 20], field: [400, 20] };

// A person's click at (x, y) of the page, which fills the window below the bar.
export function clickInPage(app, window, x, y) {
  clickInWindow(app, window, x, y + BAR_HEIGHT);
}

// A person's click on the bar's button whose tooltip is `title`.
export function clickBarButton(app, window, title) {
  clickInWindow(app, window, ...BAR_PLACES[title]);
}

// The X id of the window that has the keyboard.
export function keyboardWindow(app) {
  return xdotool(app, 'getwindowfocus');
}

// The X id of the overlay browser's own window.
export function browserWindow(app) {
  return xdotool(app, 'search', '--onlyvisible', '--class', '^nalvo-browser$').split('\n')[0];
}

// A person's click in the address field; answers once the field has the keyboard.
export async function clickAddressField(app, window) {
  const browser = browserWindow(app);
  clickInWindow(app, window, ...BAR_PLACES.field);
  await waitFor(() => keyboardWindow(app) !== browser, 'the address field to take the keyboard');
}

// What the address field shows, as a person copies it: a click in it, Ctrl+A, Ctrl+C, and a click
// in the page at (x, y) to give the keyboard back to it.
export async function addressFieldText(app, window, [x, y] = [640, 600]) {
  await clickAddressField(app, window);
  xsel(app, '--clipboard', '--clear');
  xdotool(app, 'key', 'ctrl+a', 'ctrl+c');
  const text = await waitFor(() => xsel(app, '--clipboard', '--output') || null, 'the copied address');
  clickInPage(app, window, x, y);
  await waitFor(() => keyboardWindow(app) === browserWindow(app), 'the page to take the keyboard back');
  return text;
}

function xsel(app, ...args) {
  const { display, authority } = app.x11;
  return execFileSync('xsel', args, { encoding: 'utf8', env: { ...process.env, DISPLAY: display, XAUTHORITY: authority } });
}

// A person typing `text` on the keyboard, then, when asked, pressing Enter.
export function typeKeys(app, text, { enter = false } = {}) {
  xdotool(app, 'type', '--delay', '30', text);
  if (enter) xdotool(app, 'key', 'Return');
}

// The overlay browser's processes of this run, found by the user-data folder under its HOME.
export function browserProcesses(home) {
  return fs
    .readdirSync('/proc')
    .filter((entry) => /^\d+$/.test(entry))
    .filter((entry) => {
      try {
        return fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8').includes(`--user-data-dir=${home}/`);
      } catch {
        return false;
      }
    })
    .map(Number);
}

// Every listening TCP socket of the machine, IPv4 and IPv6: its local address ("0100007F" is
// 127.0.0.1), port and inode.
export function tcpListeners() {
  return ['/proc/net/tcp', '/proc/net/tcp6'].flatMap((table) =>
    fs
      .readFileSync(table, 'utf8')
      .split('\n')
      .slice(1)
      .map((line) => line.trim().split(/\s+/))
      .filter((fields) => fields.length > 9 && fields[3] === '0A')
      .map((fields) => {
        const [address, port] = fields[1].split(':');
        return { address, port: parseInt(port, 16), inode: fields[9] };
      }),
  );
}

// Ports `pid` listens on, from its socket descriptors.
export function listeningPorts(pid) {
  const inodes = new Set();
  for (const fd of fs.readdirSync(`/proc/${pid}/fd`)) {
    try {
      const target = fs.readlinkSync(`/proc/${pid}/fd/${fd}`);
      if (target.startsWith('socket:[')) inodes.add(target.slice(8, -1));
    } catch {}
  }
  return tcpListeners().filter((socket) => inodes.has(socket.inode)).map((socket) => socket.port);
}
