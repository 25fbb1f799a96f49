// The browser overlay "nalvo-browser": creation with its bar, frames, hiding on close, re-showing.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { closeWindow, removeHome, startApp, waitFor } from '../lib/app.mjs';

const PAGES = {
  '/plain': '<!doctype html><html><head><title>plain</title></head><body><p>plain page</p></body></html>',
  '/framed': '<!doctype html><html><head><title>framed</title></head><body><iframe src="/plain?inner"></iframe></body></html>',
};

let app;
let main;
let server;
let origin;

before(async () => {
  server = http.createServer((request, response) => {
    const body = PAGES[new URL(request.url, 'http://x').pathname];
    response.writeHead(body ? 200 : 404, { 'content-type': 'text/html; charset=utf-8' });
    response.end(body || 'not found');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
  app = await startApp();
  main = await app.mainPage();
  await main.evaluate(async () => {
    window.__events = [];
    for (const name of ['browser-closed', 'note-changed'])
      await window.__NALVO_SHELL__.listen(name, (e) => window.__events.push({ event: e.event, payload: e.payload }));
  });
});

after(async () => {
  if (app) {
    await app.stop();
    removeHome(app.home);
  }
  server?.close();
});

async function overlayPage(url) {
  return waitFor(async () => (await app.pagesAt(origin)).find((page) => page.url() === url), `the overlay at ${url}`);
}

async function visibility(page) {
  return page.evaluate(() => document.visibilityState);
}

// Events up to a later note-changed: anything emitted before it has arrived by then.
let barrier = 0;
async function eventsUntilBarrier() {
  const node = `barrier-${++barrier}`;
  const folder = path.join(app.home, '.nalvo', 'notes', 'ws-barrier');
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, `${node}.md`), node);
  await waitFor(
    () => main.evaluate((node) => window.__events.some((e) => e.payload && e.payload.node_id === node), node),
    'the barrier event',
  );
  const events = await main.evaluate(() => window.__events.filter((e) => e.event === 'browser-closed'));
  await main.evaluate(() => (window.__events = []));
  return events;
}

describe('the browser overlay', () => {
  it('close before any open answers null and does nothing', async () => {
    assert.deepEqual(await app.invoke('close_browser_overlay'), { ok: true, value: null });
    assert.deepEqual(await app.invoke('close_browser_overlay'), { ok: true, value: null });
    assert.doesNotMatch(app.stdout, /\[browser\]/);
  });

  it('refuses an address that does not parse', async () => {
    const answer = await app.invoke('open_browser_overlay', { url: 'exa mple.com' });
    assert.equal(answer.ok, false);
    assert.match(answer.value, /^URL invalida: ./);
    assert.deepEqual(await app.invoke('open_browser_overlay', {}), {
      ok: false,
      value: 'invalid args `url` for command `open_browser_overlay`: missing required key url',
    });
  });

  it('is created on the normalized address, with the navigation bar', async () => {
    const host = origin.slice('http://'.length);
    assert.deepEqual(await app.invoke('open_browser_overlay', { url: `  ${host}/plain ` }), { ok: true, value: null });
    await app.waitForOutput(new RegExp(`\\[browser\\] janela criada -> ${origin}/plain\\n`));
    const page = await overlayPage(`${origin}/plain`);
    assert.equal(await page.evaluate(() => typeof window.__NALVO_SHELL__), 'undefined');
    assert.equal(await page.evaluate(() => typeof window.qt), 'undefined');
    await page.waitForSelector('#__nalvo_chrome', { timeout: 10000 });
    const bar = await page.evaluate(() => {
      const bar = document.getElementById('__nalvo_chrome');
      const style = getComputedStyle(bar);
      const input = bar.querySelector('input');
      return {
        parentIsRoot: bar.parentNode === document.documentElement,
        buttons: [...bar.querySelectorAll('button')].map((b) => [b.textContent, b.title, b.offsetWidth, b.offsetHeight]),
        inputValue: input.value,
        inputHeight: getComputedStyle(input).height,
        position: style.position,
        height: style.height,
        zIndex: style.zIndex,
        background: style.backgroundColor,
        rootMargin: document.documentElement.style.getPropertyValue('margin-top'),
        rootPriority: document.documentElement.style.getPropertyPriority('margin-top'),
      };
    });
    assert.deepEqual(bar, {
      parentIsRoot: true,
      buttons: [
        ['←', 'Voltar', 30, 28],
        ['→', 'Avancar', 30, 28],
        ['↻', 'Recarregar', 30, 28],
      ],
      inputValue: `${origin}/plain`,
      inputHeight: '28px',
      position: 'fixed',
      height: '40px',
      zIndex: '2147483647',
      background: 'rgb(27, 27, 27)',
      rootMargin: '40px',
      rootPriority: 'important',
    });
  });

  it('puts the bar back when the page removes it', async () => {
    const page = await overlayPage(`${origin}/plain`);
    await page.evaluate(() => document.getElementById('__nalvo_chrome').remove());
    await waitFor(() => page.evaluate(() => !!document.getElementById('__nalvo_chrome')), 'the bar to come back', 5000);
  });

  it('loads what is typed in the address field, with http:// in front when it has no scheme', async () => {
    const page = await overlayPage(`${origin}/plain`);
    await page.click('#__nalvo_chrome input');
    await page.keyboard.type(`   ${origin.slice('http://'.length)}/plain?typed  `);
    await page.keyboard.press('Enter');
    const typed = await overlayPage(`${origin}/plain?typed`);
    await typed.waitForSelector('#__nalvo_chrome', { timeout: 10000 });
  });

  it('hides on close and tells the page once', async () => {
    const page = await overlayPage(`${origin}/plain?typed`);
    await eventsUntilBarrier();
    closeWindow(app.x11, 'Navegador - Nalvo');
    await waitFor(async () => (await visibility(page)) === 'hidden', 'the overlay to be hidden');
    assert.deepEqual(await eventsUntilBarrier(), [{ event: 'browser-closed', payload: null }]);
    assert.equal((await app.pagesAt(origin)).length, 1, 'the window still exists, hidden');
  });

  it('navigates and shows again on the next open; frames get no bar', async () => {
    assert.deepEqual(await app.invoke('open_browser_overlay', { url: `${origin}/framed` }), { ok: true, value: null });
    await app.waitForOutput(new RegExp(`\\[browser\\] janela reexibida -> ${origin}/framed\\n`));
    const page = await overlayPage(`${origin}/framed`);
    await waitFor(async () => (await visibility(page)) === 'visible', 'the overlay to be shown');
    assert.equal((await app.pagesAt(origin)).length, 1);
    await page.waitForSelector('#__nalvo_chrome', { timeout: 10000 });
    const frame = await waitFor(() => page.frames().find((f) => f.url().endsWith('/plain?inner')), 'the inner frame');
    await frame.waitForSelector('p');
    // Longer than one rebuild period of the bar, so a frame bar would have appeared by now.
    await waitFor(() => page.evaluate(() => new Promise((resolve) => setTimeout(() => resolve(true), 1500))), 'a pause');
    assert.equal(await frame.evaluate(() => document.getElementById('__nalvo_chrome')), null);
  });

  it('close_browser_overlay hides it without telling the page', async () => {
    const page = await overlayPage(`${origin}/framed`);
    assert.deepEqual(await app.invoke('close_browser_overlay'), { ok: true, value: null });
    await app.waitForOutput(/\[browser\] janela escondida\n/);
    await waitFor(async () => (await visibility(page)) === 'hidden', 'the overlay to be hidden');
    assert.deepEqual(await eventsUntilBarrier(), []);
  });
});
