// The agents' endpoint as three more automation clients use it, each in its usual way: Selenium
// attached through Debian's chromedriver, chrome-remote-interface with the protocol the endpoint
// serves, and Python's websocket-client with the Origin it sends by default.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { Builder, By, until } from 'selenium-webdriver';
import chrome from 'selenium-webdriver/chrome.js';
import CDP from 'chrome-remote-interface';
import { OVERLAY_DEVTOOLS_PORT, removeHome, startApp, waitFor } from '../lib/app.mjs';
import { OVERLAY_ENDPOINT, serveSite } from '../lib/overlay.mjs';

const run = promisify(execFile);

const PAGES = {
  '/login':
    '<!doctype html><html><head><title>Entrar</title></head><body><form method="post" action="/dashboard">' +
    '<label for="email">Email</label><input id="email" name="email" type="email">' +
    '<button id="enter" type="submit">Entrar</button></form></body></html>',
  '/dashboard': '<!doctype html><html><head><title>Painel</title></head><body><h1>Painel</h1></body></html>',
};

const isPng = (bytes) => bytes.subarray(1, 4).toString() === 'PNG';

let app;
let origin;
let server;

before(async () => {
  ({ origin, server } = await serveSite(PAGES));
  app = await startApp();
  assert.deepEqual(await app.invoke('open_browser_overlay', { url: `${origin}/login` }), { ok: true, value: null });
  await waitFor(async () => (await fetch(`${OVERLAY_ENDPOINT}/json/list`)).ok, 'the overlay endpoint', 60000, 250);
});

after(async () => {
  if (app) {
    await app.stop();
    removeHome(app.home);
  }
  server?.close();
});

describe('automation clients beside Playwright and puppeteer', () => {
  it('lets Selenium attach through chromedriver and drive the page', async () => {
    const options = new chrome.Options().debuggerAddress(`127.0.0.1:${OVERLAY_DEVTOOLS_PORT}`);
    const driver = await new Builder()
      .forBrowser('chrome')
      .setChromeOptions(options)
      .setChromeService(new chrome.ServiceBuilder('/usr/bin/chromedriver'))
      .build();
    try {
      await driver.get(`${origin}/login`);
      assert.equal(await driver.getTitle(), 'Entrar');
      await driver.findElement(By.id('email')).sendKeys('user@example.com');
      await driver.findElement(By.id('enter')).click();
      await driver.wait(until.titleIs('Painel'), 30000);
      assert.equal(await driver.findElement(By.css('h1')).getText(), 'Painel');
      assert.ok(isPng(Buffer.from(await driver.takeScreenshot(), 'base64')));
    } finally {
      await driver.quit();
    }
    // Quitting an attached session leaves the browser and its page to the user.
    const list = await (await fetch(`${OVERLAY_ENDPOINT}/json/list`)).json();
    assert.ok(list.some((entry) => entry.url === `${origin}/dashboard`), JSON.stringify(list));
  });

  it('serves chrome-remote-interface in its default mode, the protocol read from the endpoint', async () => {
    const protocol = await CDP.Protocol({ port: OVERLAY_DEVTOOLS_PORT });
    assert.deepEqual(protocol.version, { major: '1', minor: '3' });
    assert.ok(protocol.domains.some((domain) => domain.domain === 'Page'));
    const version = await CDP.Version({ port: OVERLAY_DEVTOOLS_PORT });
    assert.match(version['WebKit-Version'], /^537\.36 \(@[0-9a-f]+\)$/);

    const client = await CDP({ port: OVERLAY_DEVTOOLS_PORT });
    try {
      const { Page, Runtime } = client;
      await Page.enable();
      const loaded = Page.loadEventFired();
      await Page.navigate({ url: `${origin}/login?cri` });
      await loaded;
      const { result } = await Runtime.evaluate({ expression: 'document.title' });
      assert.equal(result.value, 'Entrar');
      const { data } = await Page.captureScreenshot();
      assert.ok(isPng(Buffer.from(data, 'base64')));
    } finally {
      await client.close();
    }
  });

  it("answers Python's websocket-client, which sends the endpoint's own Origin", async () => {
    // Debian's Python, where python3-websocket is installed.
    const script = `
import json, sys, urllib.request, websocket
port = sys.argv[1]
for host in ("127.0.0.1", "localhost"):
    url = json.load(urllib.request.urlopen("http://%s:%s/json/version" % (host, port)))["webSocketDebuggerUrl"]
    ws = websocket.create_connection(url, timeout=60)
    ws.send(json.dumps({"id": 7, "method": "Browser.getVersion"}))
    while True:
        answer = json.loads(ws.recv())
        if answer.get("id") == 7:
            break
    ws.close()
    print(json.dumps({"host": host, "product": answer["result"]["product"]}))
`;
    const { stdout } = await run('/usr/bin/python3', ['-c', script, String(OVERLAY_DEVTOOLS_PORT)], { timeout: 120000 });
    const answers = stdout.trim().split('\n').map((line) => JSON.parse(line));
    assert.deepEqual(answers.map((answer) => answer.host), ['127.0.0.1', 'localhost']);
    for (const answer of answers) assert.match(answer.product, /^Chrome\/\d+\./);
  });
});
