// The page link: a reload reconnects the page; a connection without the page's secret, or from another
// local user, gets nothing of it, and each refusal is logged once without the secret.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import net from 'node:net';
import { removeHome, startApp, waitFor } from '../lib/app.mjs';
import { otherUser, runNodeAsOtherUser } from '../lib/other_user.mjs';

// Sends a WebSocket opening handshake offering `protocols` and answers every byte the server sent back
// before it closed the connection (or 5 s passed). Its source also runs as another user: it needs only `net`.
function handshake(port, protocols) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    let got = Buffer.alloc(0);
    let closed = false;
    const done = () => {
      clearTimeout(timer);
      socket.destroy();
      resolve({ text: got.toString('latin1'), closed });
    };
    const timer = setTimeout(done, 5000);
    const offered = protocols.length ? [`Sec-WebSocket-Protocol: ${protocols.join(', ')}`] : [];
    socket.on('connect', () =>
      socket.write(
        [`GET / HTTP/1.1`, `Host: 127.0.0.1:${port}`, 'Upgrade: websocket', 'Connection: Upgrade',
          'Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==', 'Sec-WebSocket-Version: 13', ...offered, '', ''].join('\r\n'),
      ),
    );
    socket.on('data', (chunk) => (got = Buffer.concat([got, chunk])));
    socket.on('close', () => {
      closed = true;
      done();
    });
    socket.on('error', () => {});
  });
}

let app;
let page;
const link = { address: null, protocols: null };

before(async () => {
  app = await startApp();
  page = await app.mainPage();
  // The page's own link, as DevTools sees it: its address and the subprotocols its script offers.
  const cdp = await page.createCDPSession();
  cdp.on('Network.webSocketCreated', (event) => (link.address = event.url));
  cdp.on('Network.webSocketWillSendHandshakeRequest', (event) => {
    const headers = Object.fromEntries(Object.entries(event.request.headers).map(([name, value]) => [name.toLowerCase(), value]));
    link.protocols = headers['sec-websocket-protocol'].split(',').map((protocol) => protocol.trim());
  });
  await cdp.send('Network.enable');
  await page.reload();
  page = await app.mainPage();
  await waitFor(() => link.protocols, 'the page to open its link again');
});

after(async () => {
  if (app) {
    await app.stop();
    removeHome(app.home);
  }
});

const port = () => Number(new URL(link.address).port);
const secret = () => link.protocols.find((protocol) => protocol.startsWith('nalvo-secret-')).slice('nalvo-secret-'.length);
const refusals = () => app.stderr.split('\n').filter((line) => line.startsWith('[page-link] conexão recusada'));

describe('the page link', () => {
  it('listens on 127.0.0.1 and is opened again by a reloaded page, which goes on working', async () => {
    assert.match(link.address, /^ws:\/\/127\.0\.0\.1:\d+\/$/);
    assert.equal(link.protocols[0], 'nalvo-link');
    assert.match(secret(), /^\d{20,}$/);
    await waitFor(() => (app.stdout.match(/\[page-link\] página conectada/g) ?? []).length >= 2, 'the reloaded page on the link');
    assert.deepEqual(await app.invoke('read_note', { workspaceId: 'ws-e2e-1', nodeId: 'n-1' }), { ok: true, value: null });
  });

  it('sends nothing to a connection that does not offer the secret, and logs one line for it', async () => {
    const before = refusals().length;
    const cases = [[], ['nalvo-link'], ['nalvo-link', 'nalvo-secret-1'], ['nalvo-link', `nalvo-secret-${secret()}0`]];
    for (const protocols of cases) {
      // An event goes out meanwhile: a connection let in would hear it.
      const answer = handshake(port(), protocols);
      await page.evaluate(() => window.__NALVO_SHELL__.invoke('plugin:event|emit', { event: 'e2e-probe', payload: 1 }));
      const { text, closed } = await answer;
      assert.ok(closed, `${protocols}: closed`);
      // At most the handshake's own answer, which carries no subprotocol and nothing after it.
      const [head, rest = ''] = text.split('\r\n\r\n');
      assert.doesNotMatch(head, /Sec-WebSocket-Protocol/i, `${protocols}`);
      assert.equal(rest, '', `${protocols}: nothing after the handshake`);
    }
    await waitFor(() => refusals().length >= before + cases.length, 'a refusal line per connection');
    assert.equal(refusals().length, before + cases.length);
    assert.ok(!app.stderr.includes(secret()), 'the secret is never logged');
  });

  it('closes a connection from another local user before sending anything, even with the secret', async (t) => {
    const user = otherUser();
    if (!user) return t.skip('no other local user to be had (not running as root)');
    const before = refusals().length;
    const script = `const net = require('node:net'); ${handshake}
handshake(${port()}, ${JSON.stringify(link.protocols)}).then((seen) => console.log(JSON.stringify(seen)));`;
    const run = await runNodeAsOtherUser(user, script);
    assert.equal(run.code, 0, run.stderr);
    assert.deepEqual(JSON.parse(run.stdout), { text: '', closed: true });
    await waitFor(() => refusals().length > before, 'the refusal line');
    assert.match(refusals().at(-1), /de outro usuário/);
    assert.ok(!app.stderr.includes(secret()));
    // The page's own link was not disturbed.
    assert.deepEqual(await app.invoke('read_note', { workspaceId: 'ws-e2e-1', nodeId: 'n-1' }), { ok: true, value: null });
  });
});
