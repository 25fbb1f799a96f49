// Pages in the overlay browser are exactly what they are in a plain chromium: automation on a page
// with a fixed header and one input works as there, in the embedded page and in pages agents open.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { removeHome, startApp } from '../lib/app.mjs';
import { connectOverlay, overlayPage, serveSite } from '../lib/overlay.mjs';

const PAGES = {
  '/header':
    '<!doctype html><html><head><title>header</title><style>body{margin:0}' +
    'header{position:fixed;top:0;left:0;right:0;height:48px;background:#eee;z-index:10}</style></head><body>' +
    '<header><button id="menu" onclick="document.title = \'menu aberto\'">Menu</button></header>' +
    '<main style="padding-top:60px"><label>Nome <input id="name"></label><iframe src="/frame"></iframe></main></body></html>',
  '/frame': '<!doctype html><html><head><title>frame</title></head><body><p>dentro</p></body></html>',
};

let app;
let origin;
let server;
let browser;

before(async () => {
  ({ origin, server } = await serveSite(PAGES));
  app = await startApp();
  assert.deepEqual(await app.invoke('open_browser_overlay', { url: `${origin}/header` }), { ok: true, value: null });
  browser = await connectOverlay();
});

after(async () => {
  await browser?.close().catch(() => {});
  if (app) {
    await app.stop();
    removeHome(app.home);
  }
  server?.close();
});

// What the shell could have added to a document: its root's children, style and margin.
const documentOf = (frame) =>
  frame.evaluate(() => ({
    rootChildren: [...document.documentElement.children].map((element) => element.tagName),
    rootStyle: document.documentElement.getAttribute('style'),
    marginTop: getComputedStyle(document.documentElement).marginTop,
    shellElement: document.getElementById('__nalvo_chrome'),
  }));
const PLAIN_DOCUMENT = { rootChildren: ['HEAD', 'BODY'], rootStyle: null, marginTop: '0px', shellElement: null };

// The header's button takes the click, the one textbox is found and filled, and nothing was added.
async function expectPlainPage(page, what) {
  // The frame loaded first: a click made while it still loads waits for that navigation too.
  await page.waitForLoadState('load');
  await page.frameLocator('iframe').locator('p').waitFor();
  await page.click('#menu');
  await page.waitForFunction(() => document.title === 'menu aberto');
  const textbox = page.getByRole('textbox');
  assert.equal(await textbox.count(), 1, what);
  await textbox.fill('Maria');
  assert.equal(await page.inputValue('#name'), 'Maria', what);
  assert.deepEqual(await documentOf(page), PLAIN_DOCUMENT, what);
  const frame = page.frames().find((candidate) => candidate.url().endsWith('/frame'));
  await frame.waitForSelector('p');
  assert.deepEqual(await documentOf(frame), PLAIN_DOCUMENT, `${what}, its frame`);
}

describe('a page with a fixed header and one input, through Playwright', () => {
  it('is a plain page in the window the overlay shows', async () => {
    await expectPlainPage(await overlayPage(browser, `${origin}/header`), 'the embedded page');
  });

  it("is a plain page in a new page, in an agent's own context and in a popup", async () => {
    const opened = await browser.contexts()[0].newPage();
    await opened.goto(`${origin}/header?new-page`);
    await expectPlainPage(opened, 'a new page');

    const context = await browser.newContext();
    const inContext = await context.newPage();
    await inContext.goto(`${origin}/header?own-context`);
    await expectPlainPage(inContext, "a page of an agent's context");

    const [popup] = await Promise.all([
      opened.waitForEvent('popup'),
      opened.evaluate((url) => window.open(url, '_blank', 'popup,width=500,height=400'), `${origin}/header?popup`),
    ]);
    await popup.waitForLoadState();
    await expectPlainPage(popup, 'a popup');
    await popup.close();
    await context.close();
    await opened.close();
  });
});
