// The browser overlay "nalvo-browser": Debian's chromium embedded in a Qt window under the shell's
// navigation bar, driven with a person's clicks and keys; resizing, hiding on close, and a fresh
// browser after the old one exited.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { closeWindow, removeHome, startApp, waitFor } from '../lib/app.mjs';
import {
  BAR_HEIGHT,
  OVERLAY_TITLE,
  addressFieldText,
  browserProcesses,
  clickAddressField,
  clickBarButton,
  clickInPage,
  connectOverlay,
  overlayPage,
  overlayPages,
  overlayWindow,
  serveSite,
  shownOverlayWindow,
  typeKeys,
  xdotool,
} from '../lib/overlay.mjs';

const PAGES = {
  '/plain': '<!doctype html><html><head><title>plain</title></head><body><p>plain page</p></body></html>',
  '/typing': '<!doctype html><html><head><title>typing</title></head><body><input id="first" autofocus></body></html>',
  '/form':
    '<!doctype html><html><head><title>form</title></head><body style="margin:0">' +
    '<input id="name" style="position:absolute;left:100px;top:200px;width:300px;height:40px">' +
    '<button id="send" style="position:absolute;left:100px;top:300px;width:200px;height:60px" ' +
    "onclick=\"document.title = 'got:' + document.getElementById('name').value\">Enviar</button></body></html>",
};

let app;
let main;
let server;
let origin;
let port;
let overlay;

before(async () => {
  ({ origin, port, server } = await serveSite(PAGES));
  app = await startApp();
  main = await app.mainPage();
  await main.evaluate(async () => {
    window.__events = [];
    for (const name of ['browser-closed', 'note-changed'])
      await window.__NALVO_SHELL__.listen(name, (e) => window.__events.push({ event: e.event, payload: e.payload }));
  });
});

after(async () => {
  await overlay?.close().catch(() => {});
  if (app) {
    await app.stop();
    removeHome(app.home);
  }
  server?.close();
});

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

// How many times the shell has seen its browser end.
const browserExits = () => (app.stderr.match(/\[browser\] o Chromium (terminou|foi encerrado)/g) || []).length;

async function openOverlay(url) {
  assert.deepEqual(await app.invoke('open_browser_overlay', { url }), { ok: true, value: null });
}

// The centre of `selector` in the page, which fills the window's client area.
async function centreOf(page, selector) {
  return page.$eval(selector, (element) => {
    const box = element.getBoundingClientRect();
    return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)];
  });
}

describe('the browser overlay', () => {
  it('close before any open answers null and does nothing', async () => {
    assert.deepEqual(await app.invoke('close_browser_overlay'), { ok: true, value: null });
    assert.deepEqual(await app.invoke('close_browser_overlay'), { ok: true, value: null });
    assert.doesNotMatch(app.stdout, /\[browser\]/);
    assert.deepEqual(browserProcesses(app.home), [], 'no browser before the first open');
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

  it('is created on the normalized address, under the bar, as the only page on 9333', async () => {
    await openOverlay(`  ${origin.slice('http://'.length)}/plain `);
    await app.waitForOutput(new RegExp(`\\[browser\\] janela criada -> ${origin}/plain\\n`));
    overlay = await connectOverlay();
    const page = await overlayPage(overlay, `${origin}/plain`);
    assert.deepEqual(overlayPages(overlay).map((candidate) => candidate.url()), [`${origin}/plain`]);
    assert.equal(await page.evaluate(() => typeof window.__NALVO_SHELL__), 'undefined');
    assert.equal(await page.evaluate(() => typeof window.qt), 'undefined');
    const window = await overlayWindow(app);
    assert.equal(xdotool(app, 'getwindowname', window), OVERLAY_TITLE);
    assert.match(xdotool(app, 'getwindowgeometry', window), /Geometry: 1280x800/);
    // The bar takes the top of the window, the page the rest.
    await waitFor(async () => (await page.evaluate(() => innerHeight)) === 800 - BAR_HEIGHT, 'the page below the bar');
    assert.equal(await addressFieldText(app, window), `${origin}/plain`);
  });

  it("takes a person's keys at once, then clicks and keys in the page", async () => {
    await openOverlay(`${origin}/typing`);
    const first = await overlayPage(overlay, `${origin}/typing`);
    await waitFor(() => first.evaluate(() => document.activeElement.id === 'first'), 'the field to take the focus');
    typeKeys(app, 'sem clique');
    await waitFor(async () => (await first.inputValue('#first')) === 'sem clique', 'keys to reach the page without a click');

    await openOverlay(`${origin}/form`);
    const page = await overlayPage(overlay, `${origin}/form`);
    const window = await overlayWindow(app);
    clickInPage(app, window, ...(await centreOf(page, '#name')));
    typeKeys(app, 'ola mundo');
    clickInPage(app, window, ...(await centreOf(page, '#send')));
    await waitFor(async () => (await page.title()) === 'got:ola mundo', 'the typed text to reach the page');
  });

  it("loads what a person types in the address field, and steps back, forward and reloads with the bar's buttons", async () => {
    const form = await overlayPage(overlay, `${origin}/form`);
    const window = await overlayWindow(app);
    // The click selects the whole address, so the typed text replaces it; blanks around it are dropped.
    await clickAddressField(app, window);
    typeKeys(app, `   ${origin.slice('http://'.length)}/plain?typed  `, { enter: true });
    const typed = await overlayPage(overlay, `${origin}/plain?typed`);
    assert.equal(typed, form, 'the same page, navigated');

    // A page the history brings back from the browser's cache fires no load event.
    clickBarButton(app, window, 'Voltar');
    await typed.waitForURL(`${origin}/form`, { waitUntil: 'commit' });
    clickBarButton(app, window, 'Avancar');
    await typed.waitForURL(`${origin}/plain?typed`, { waitUntil: 'commit' });
    await typed.waitForFunction(() => document.readyState === 'complete');
    await typed.evaluate(() => (window.__beforeReload = true));
    clickBarButton(app, window, 'Recarregar');
    await waitFor(() => typed.evaluate(() => window.__beforeReload === undefined).catch(() => false), 'the reload');
    assert.equal(typed.url(), `${origin}/plain?typed`);

    // After Enter the keyboard is the page's again, and a click in the page gives it back too.
    await clickAddressField(app, window);
    typeKeys(app, `${origin}/form`, { enter: true });
    await typed.waitForURL(`${origin}/form`);
    await clickAddressField(app, window);
    clickInPage(app, window, ...(await centreOf(typed, '#name')));
    typeKeys(app, 'depois da barra');
    clickInPage(app, window, ...(await centreOf(typed, '#send')));
    await waitFor(async () => (await typed.title()) === 'got:depois da barra', 'keys to reach the page after the field');
  });

  it('keeps schemes it knows, and loads nothing for a blank or an address that does not parse', async () => {
    const window = await overlayWindow(app);
    const page = overlayPages(overlay).find((candidate) => candidate.url().startsWith(origin));
    const cases = [
      [`  ${origin}/plain?kept  `, `${origin}/plain?kept`],
      ['ABOUT:blank', 'about:blank'],
      [`${origin}/plain?back`, `${origin}/plain?back`],
    ];
    for (const [text, expected] of cases) {
      await clickAddressField(app, window);
      typeKeys(app, text, { enter: true });
      await page.waitForURL(expected);
    }
    const navigations = [];
    page.on('framenavigated', (frame) => navigations.push(frame.url()));
    for (const text of ['   ', 'exa mple.com']) {
      await clickAddressField(app, window);
      xdotool(app, 'key', 'ctrl+a', 'BackSpace');
      typeKeys(app, text, { enter: true });
    }
    // Then one that loads: the ones before it, typed earlier, went nowhere.
    await clickAddressField(app, window);
    xdotool(app, 'key', 'ctrl+a', 'BackSpace');
    typeKeys(app, `${origin}/plain?after-nothing`, { enter: true });
    await page.waitForURL(`${origin}/plain?after-nothing`);
    assert.deepEqual(navigations, [`${origin}/plain?after-nothing`]);
  });

  it("follows the page's address as it changes, in-page navigation included", async () => {
    const window = await overlayWindow(app);
    const page = overlayPages(overlay).find((candidate) => candidate.url().startsWith(origin));
    await page.goto(`${origin}/plain?by-agent`);
    await waitFor(async () => (await addressFieldText(app, window)) === `${origin}/plain?by-agent`, 'the field after a navigation');
    await page.evaluate(() => history.pushState(null, '', '/plain?pushed#here'));
    await waitFor(async () => (await addressFieldText(app, window)) === `${origin}/plain?pushed#here`, 'the field after pushState');
  });

  it('resizes the page with its window', async () => {
    const page = overlayPages(overlay).find((candidate) => candidate.url().startsWith(origin));
    const window = await overlayWindow(app);
    xdotool(app, 'windowsize', window, '1000', '640');
    await waitFor(async () => {
      const size = await page.evaluate(() => [innerWidth, innerHeight]);
      return size[0] === 1000 && size[1] === 640 - BAR_HEIGHT;
    }, 'the page to follow the window');
    xdotool(app, 'windowsize', window, '1280', '800');
    await waitFor(async () => (await page.evaluate(() => innerWidth)) === 1280, 'the page to grow back');
  });

  it("hides on the window's close button, tells the page once, and keeps the agents' connection", async () => {
    const page = overlayPages(overlay).find((candidate) => candidate.url().startsWith(origin));
    await eventsUntilBarrier();
    closeWindow(app.x11, OVERLAY_TITLE);
    await waitFor(() => !shownOverlayWindow(app), 'the overlay to be hidden');
    assert.deepEqual(await eventsUntilBarrier(), [{ event: 'browser-closed', payload: null }]);
    assert.ok(overlay.isConnected(), 'the DevTools client is still connected');
    assert.equal(await page.evaluate(() => 6 * 7), 42);
    assert.ok((await page.screenshot()).length > 0, 'an agent still sees the hidden page');
    assert.equal(overlayPages(overlay).length, 1, 'the page is still there, hidden');
  });

  it('navigates and shows again on the next open', async () => {
    await openOverlay(`${origin}/plain?again`);
    await app.waitForOutput(new RegExp(`\\[browser\\] janela reexibida -> ${origin}/plain\\?again\\n`));
    await overlayPage(overlay, `${origin}/plain?again`);
    await overlayWindow(app);
    assert.equal(overlayPages(overlay).length, 1);
  });

  it('close_browser_overlay hides it without telling the page', async () => {
    assert.deepEqual(await app.invoke('close_browser_overlay'), { ok: true, value: null });
    await app.waitForOutput(/\[browser\] janela escondida\n/);
    await waitFor(() => !shownOverlayWindow(app), 'the overlay to be hidden');
    assert.deepEqual(await eventsUntilBarrier(), []);
  });

  // Ends the browser as a crash would (an agent's Browser.close ends only that agent's session).
  function crashBrowser() {
    const [browser] = browserProcesses(app.home).filter((pid) => !fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type='));
    process.kill(browser, 'SIGKILL');
  }

  it('starts a new browser on the next open after the old one exited', async () => {
    const ends = { 'a crash': crashBrowser };
    for (const [what, end] of Object.entries(ends)) {
      await openOverlay(`${origin}/plain?before`);
      await overlayPage(overlay, `${origin}/plain?before`);
      await eventsUntilBarrier();
      const created = app.stdout.match(/\[browser\] janela criada -> /g).length;
      const exits = browserExits();
      await end();
      await waitFor(() => browserExits() > exits, `the browser to end after ${what}`);
      // The window went with its browser: the page hears of it as of a close.
      assert.deepEqual(await eventsUntilBarrier(), [{ event: 'browser-closed', payload: null }], what);
      await openOverlay(`${origin}/plain?after`);
      assert.equal(app.stdout.match(/\[browser\] janela criada -> /g).length, created + 1, what);
      overlay = await connectOverlay();
      await overlayPage(overlay, `${origin}/plain?after`);
      // The new window's bar drives the new browser.
      const window = await overlayWindow(app);
      assert.equal(await addressFieldText(app, window), `${origin}/plain?after`, what);
    }
  });

  it('answers opens and closes that arrive while the browser starts, in their order', async () => {
    const exits = browserExits();
    crashBrowser();
    await waitFor(() => browserExits() > exits, 'the browser to end');
    const before = app.stdout.length;
    const answers = await Promise.all([
      app.invoke('open_browser_overlay', { url: `${origin}/plain?first` }),
      app.invoke('open_browser_overlay', { url: `${origin}/plain?second` }),
      app.invoke('close_browser_overlay'),
    ]);
    assert.deepEqual(answers, [{ ok: true, value: null }, { ok: true, value: null }, { ok: true, value: null }]);
    await waitFor(() => app.stdout.slice(before).includes('[browser] janela escondida\n'), 'the overlay to be hidden');
    assert.deepEqual(app.stdout.slice(before).match(/\[browser\] .*\n/g), [
      `[browser] janela criada -> ${origin}/plain?first\n`,
      `[browser] janela reexibida -> ${origin}/plain?second\n`,
      '[browser] janela escondida\n',
    ]);
    overlay = await connectOverlay();
    await overlayPage(overlay, `${origin}/plain?second`);
    assert.equal(shownOverlayWindow(app), null);
  });
});
