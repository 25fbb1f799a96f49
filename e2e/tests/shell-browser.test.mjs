// The browser overlay "nalvo-browser": Debian's chromium embedded in a Qt window, with its bar in every
// page, real input and resizing, hiding on close, and a fresh browser after the old one exited.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { closeWindow, removeHome, startApp, waitFor } from '../lib/app.mjs';
import {
  OVERLAY_TITLE,
  browserProcesses,
  clickInWindow,
  connectOverlay,
  overlayPage,
  overlayPages,
  overlayWindow,
  serveSite,
  shownOverlayWindow,
  typeKeys,
  xdotool,
} from '../lib/overlay.mjs';

// Pages record, in their first script, whether the bar was already there.
const EARLY_SCRIPT = "<script>window.__barBeforeScripts = !!document.getElementById('__nalvo_chrome')</script>";
const PAGES = {
  '/plain': `<!doctype html><html><head><title>plain</title>${EARLY_SCRIPT}</head><body><p>plain page</p></body></html>`,
  '/framed': (port) =>
    '<!doctype html><html><head><title>framed</title></head><body>' +
    `<iframe id="same" src="/plain?inner"></iframe><iframe id="cross" src="http://localhost:${port}/plain?cross"></iframe></body></html>`,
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

const hasBar = (page) => page.evaluate(() => !!document.getElementById('__nalvo_chrome'));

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

  it('is created on the normalized address, with the bar, as the only page on 9333', async () => {
    await openOverlay(`  ${origin.slice('http://'.length)}/plain `);
    await app.waitForOutput(new RegExp(`\\[browser\\] janela criada -> ${origin}/plain\\n`));
    overlay = await connectOverlay();
    const page = await overlayPage(overlay, `${origin}/plain`);
    await waitFor(() => hasBar(page), 'the bar');
    assert.deepEqual(overlayPages(overlay).map((candidate) => candidate.url()), [`${origin}/plain`]);
    assert.equal(await page.evaluate(() => typeof window.__NALVO_SHELL__), 'undefined');
    assert.equal(await page.evaluate(() => typeof window.qt), 'undefined');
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
    const window = await overlayWindow(app);
    assert.equal(xdotool(app, 'getwindowname', window), OVERLAY_TITLE);
    assert.match(xdotool(app, 'getwindowgeometry', window), /Geometry: 1280x800/);
  });

  it("is in place before the page's first script, also in pages and windows an agent opens", async () => {
    const page = await overlayPage(overlay, `${origin}/plain`);
    assert.equal(await page.evaluate(() => window.__barBeforeScripts), true, 'the page the shell opened');
    const opened = await overlay.contexts()[0].newPage();
    await opened.goto(`${origin}/plain?new-page`);
    const context = await overlay.newContext();
    const other = await context.newPage();
    await other.goto(`${origin}/plain?other-context`);
    for (const [what, candidate] of [['a new page', opened], ['a window of a new context', other]])
      assert.equal(await candidate.evaluate(() => window.__barBeforeScripts), true, what);
    // A popup that a page's script opens starts in its opener's renderer before anyone can attach to
    // it; it gets the bar as soon as the shell does.
    const [popup] = await Promise.all([
      opened.waitForEvent('popup'),
      opened.evaluate((url) => window.open(url, '_blank', 'popup,width=500,height=400'), `${origin}/plain?popup`),
    ]);
    await waitFor(() => hasBar(popup), 'the bar in the popup');
    await context.close();
    await popup.close();
    await opened.close();
  });

  it('puts the bar back within 700 ms when the page removes it', async () => {
    const page = await overlayPage(overlay, `${origin}/plain`);
    // Measured in the page, from the removal to the bar's return; the next tick of the bar's timer brings it.
    const gap = await page.evaluate(
      () =>
        new Promise((resolve) => {
          const removed = performance.now();
          new MutationObserver((_, observer) => {
            if (!document.getElementById('__nalvo_chrome')) return;
            observer.disconnect();
            resolve(performance.now() - removed);
          }).observe(document.documentElement, { childList: true });
          document.getElementById('__nalvo_chrome').remove();
        }),
    );
    assert.ok(gap <= 700 + 100, `back after ${gap} ms`);
  });

  it('gives frames no bar, of the same site or another', async () => {
    await openOverlay(`${origin}/framed`);
    const page = await overlayPage(overlay, `${origin}/framed`);
    await waitFor(() => hasBar(page), 'the bar of the top page');
    for (const suffix of ['/plain?inner', '/plain?cross']) {
      const frame = await waitFor(() => page.frames().find((f) => f.url().endsWith(suffix)), `the frame ${suffix}`);
      await frame.waitForSelector('p');
      assert.equal(await frame.evaluate(() => window.__barBeforeScripts), false, suffix);
    }
    // Longer than one rebuild period of the bar, so a frame bar would have appeared by now.
    await page.waitForTimeout(1500);
    for (const frame of page.frames().filter((f) => f !== page.mainFrame()))
      assert.equal(await frame.evaluate(() => document.getElementById('__nalvo_chrome')), null, frame.url());
  });

  it("takes a person's keys at once, then clicks and keys in the page and the address field", async () => {
    await openOverlay(`${origin}/typing`);
    const first = await overlayPage(overlay, `${origin}/typing`);
    await waitFor(() => first.evaluate(() => document.activeElement.id === 'first'), 'the field to take the focus');
    typeKeys(app, 'sem clique');
    await waitFor(async () => (await first.inputValue('#first')) === 'sem clique', 'keys to reach the page without a click');

    await openOverlay(`${origin}/form`);
    const page = await overlayPage(overlay, `${origin}/form`);
    await waitFor(() => hasBar(page), 'the bar');
    const window = await overlayWindow(app);
    // The root's 40 px top margin moves the page's content, not the fixed controls measured here.
    clickInWindow(app, window, ...(await centreOf(page, '#name')));
    typeKeys(app, 'ola mundo');
    clickInWindow(app, window, ...(await centreOf(page, '#send')));
    await waitFor(async () => (await page.title()) === 'got:ola mundo', 'the typed text to reach the page');

    clickInWindow(app, window, ...(await centreOf(page, '#__nalvo_chrome input')));
    typeKeys(app, `   ${origin.slice('http://'.length)}/plain?typed  `, { enter: true });
    const typed = await overlayPage(overlay, `${origin}/plain?typed`);
    await waitFor(() => hasBar(typed), 'the bar on the typed address');

    // The bar's buttons, clicked as a person does: back, forward, reload.
    const button = (title) => centreOf(typed, `#__nalvo_chrome button[title="${title}"]`);
    const [back, forward, reload] = [await button('Voltar'), await button('Avancar'), await button('Recarregar')];
    clickInWindow(app, window, ...back);
    await overlayPage(overlay, `${origin}/form`);
    clickInWindow(app, window, ...forward);
    const again = await overlayPage(overlay, `${origin}/plain?typed`);
    await waitFor(() => hasBar(again), 'the bar after going forward');
    await again.evaluate(() => (window.__beforeReload = true));
    clickInWindow(app, window, ...reload);
    await waitFor(() => again.evaluate(() => window.__beforeReload === undefined && !!document.getElementById('__nalvo_chrome')), 'the reload');
  });

  it('keeps schemes it knows and trims blanks in the address field', async () => {
    const cases = [
      [`  ${origin}/plain?kept  `, `${origin}/plain?kept`],
      ['ABOUT:blank', 'about:blank'],
    ];
    for (const [text, expected] of cases) {
      const page = overlayPages(overlay).find((candidate) => candidate.url().startsWith(origin));
      await page.fill('#__nalvo_chrome input', text);
      await page.press('#__nalvo_chrome input', 'Enter');
      await overlayPage(overlay, expected);
      if (expected !== 'about:blank') continue;
      await openOverlay(`${origin}/plain`);
      await overlayPage(overlay, `${origin}/plain`);
    }
  });

  it('resizes the page with its window', async () => {
    const page = overlayPages(overlay).find((candidate) => candidate.url().startsWith(origin));
    const window = await overlayWindow(app);
    xdotool(app, 'windowsize', window, '1000', '640');
    await waitFor(async () => {
      const size = await page.evaluate(() => [innerWidth, innerHeight]);
      return size[0] === 1000 && size[1] === 640;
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

  it('starts a new browser on the next open after the old one exited', async () => {
    const ends = {
      'a crash': () => {
        const [browser] = browserProcesses(app.home).filter((pid) => !fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type='));
        process.kill(browser, 'SIGKILL');
      },
      "an agent's Browser.close": async () => (await overlay.newBrowserCDPSession()).send('Browser.close').catch(() => {}),
    };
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
      const page = await overlayPage(overlay, `${origin}/plain?after`);
      await waitFor(() => hasBar(page), `the bar in the new browser after ${what}`);
      await overlayWindow(app);
    }
  });

  it('answers opens and closes that arrive while the browser starts, in their order', async () => {
    const exits = browserExits();
    await (await overlay.newBrowserCDPSession()).send('Browser.close').catch(() => {});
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
