// The main window's page: served from the embedded table, the shell API, commands, events, access rules.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { closeWindow, removeHome, startApp, waitFor } from '../lib/app.mjs';

// A link in the page's top corner, above everything, replacing the previous one.
function placeLink(page, url, target = '') {
  return page.evaluate(
    (url, target) => {
      document.getElementById('e2e-link')?.remove();
      const link = document.createElement('a');
      link.href = url;
      if (target) link.target = target;
      link.id = 'e2e-link';
      link.textContent = 'link';
      link.style.cssText = 'position:fixed;top:10px;left:10px;z-index:2147483647;font-size:30px;background:#fff';
      document.body.appendChild(link);
    },
    url,
    target,
  );
}

let app;
let page;

before(async () => {
  app = await startApp();
  page = await app.mainPage();
});

after(async () => {
  if (app) {
    await app.stop();
    removeHome(app.home);
  }
});

describe('the embedded page', () => {
  it('is the main window page at nalvo://localhost/index.html', async () => {
    assert.equal(page.url(), 'nalvo://localhost/index.html');
    assert.equal(await page.title(), 'Nalvo');
  });

  it('answers unknown paths with the entry page, and assets with their own type', async () => {
    const answers = await page.evaluate(async () => {
      // The engine's fetch() does not reach custom schemes; XMLHttpRequest does.
      const read = (url) =>
        new Promise((resolve, reject) => {
          const request = new XMLHttpRequest();
          request.open('GET', url);
          request.onload = () =>
            resolve({ status: request.status, type: request.getResponseHeader('content-type'), text: request.responseText });
          request.onerror = () => reject(new Error(`request for ${url} failed`));
          request.send();
        });
      const script = document.querySelector('script[src]');
      return {
        entry: await read('/index.html'),
        root: await read('/'),
        unknown: await read('/no/such/page'),
        unknownAsset: await read('/assets/missing-file.js'),
        script: script ? await read(script.getAttribute('src')) : null,
      };
    });
    assert.equal(answers.entry.status, 200);
    assert.match(answers.entry.type, /text\/html/);
    assert.match(answers.entry.text, /<html/i);
    for (const fallback of [answers.root, answers.unknown, answers.unknownAsset]) {
      assert.equal(fallback.status, 200);
      assert.equal(fallback.text, answers.entry.text);
    }
    assert.ok(answers.script, 'the entry page loads a script');
    assert.match(answers.script.type, /javascript/);
    assert.ok(answers.script.text.length > 0);
  });

  it('is the only page that gets the shell: a frame inside it has no channel', async () => {
    const framed = await page.evaluate(async () => {
      const frame = document.createElement('iframe');
      frame.srcdoc = '<p>frame</p>';
      const loaded = new Promise((resolve) => (frame.onload = resolve));
      document.body.appendChild(frame);
      await loaded;
      const seen = { shell: typeof frame.contentWindow.__NALVO_SHELL__, qt: typeof frame.contentWindow.qt };
      frame.remove();
      return seen;
    });
    assert.deepEqual(framed, { shell: 'undefined', qt: 'undefined' });
  });
});

describe('invoke', () => {
  it('answers store commands with their value and their exact rejection', async () => {
    const workspaceId = 'ws-e2e-1';
    const nodeId = 'note-e2e-1';
    assert.deepEqual(await app.invoke('read_note', { workspaceId, nodeId }), { ok: true, value: null });
    assert.deepEqual(await app.invoke('write_note', { workspaceId, nodeId, content: '# olá' }), { ok: true, value: null });
    assert.deepEqual(await app.invoke('read_note', { workspaceId, nodeId }), { ok: true, value: '# olá' });
    assert.deepEqual(await app.invoke('read_note', { workspaceId, nodeId: 'a/b' }), {
      ok: false,
      value: 'id de nota inválido (caracteres): a/b',
    });
  });

  it('rejects what the shell cannot hand to a command', async () => {
    const cases = [
      { name: 'no_such_command', args: {}, pattern: /no_such_command not found/ },
      { name: 'READ_NOTE', args: {}, pattern: /READ_NOTE not found/ },
      { name: 'read_note', args: 'not an object', pattern: /invalid args for command `read_note`/ },
      { name: 'read_note', args: { workspaceId: 'ws-1' }, pattern: /`nodeId`.*`read_note`/ },
      { name: 'close_pty', args: { id: null }, pattern: /`id`.*`close_pty`/ },
    ];
    for (const { name, args, pattern } of cases) {
      const answer = await app.invoke(name, args);
      assert.equal(answer.ok, false, name);
      assert.equal(typeof answer.value, 'string', name);
      assert.match(answer.value, pattern, name);
    }
  });

  it('answers a call made as the document starts, before the channel has connected', async () => {
    const script = await page.evaluateOnNewDocument(() => {
      const call = () => {
        if (!window.__NALVO_SHELL__) return setTimeout(call, 0);
        window.__early = window.__NALVO_SHELL__.invoke('list_agent_names', {});
      };
      call();
    });
    try {
      await page.reload();
      await page.waitForFunction(() => window.__early !== undefined, { timeout: 20000 });
      assert.equal(await page.evaluate(() => window.__early.then((value) => Array.isArray(value))), true);
    } finally {
      await page.removeScriptToEvaluateOnNewDocument(script.identifier);
    }
  });
});

describe('events', () => {
  it('reach a listener until it unlistens', async () => {
    const workspaceId = 'ws-e2e-events';
    const notes = path.join(app.home, '.nalvo', 'notes', workspaceId);
    await page.evaluate(async () => {
      window.__seen = { first: [], second: [] };
      window.__unlistenFirst = await window.__NALVO_SHELL__.listen('note-changed', (e) => window.__seen.first.push(e));
      await window.__NALVO_SHELL__.listen('note-changed', (e) => window.__seen.second.push(e));
    });
    fs.mkdirSync(notes, { recursive: true });
    fs.writeFileSync(path.join(notes, 'note-a.md'), 'editado fora');
    const first = await waitFor(
      () => page.evaluate(() => window.__seen.first.find((e) => e.payload && e.payload.node_id === 'note-a')),
      'the first note-changed event',
    );
    assert.equal(first.event, 'note-changed');
    assert.equal(first.payload.workspace_id, workspaceId);
    assert.equal(first.payload.content, 'editado fora');

    await page.evaluate(() => window.__unlistenFirst());
    fs.writeFileSync(path.join(notes, 'note-b.md'), 'de novo');
    // The listener that stayed hears the second edit; the one that left does not.
    await waitFor(
      () => page.evaluate(() => window.__seen.second.some((e) => e.payload && e.payload.node_id === 'note-b')),
      'the second note-changed event',
    );
    const firstAfter = await page.evaluate(() => window.__seen.first.map((e) => e.payload.node_id));
    assert.ok(!firstAfter.includes('note-b'), `unlistened handler still called: ${firstAfter}`);
  });
});

describe('access rules', () => {
  it('refuse operations outside the table', async () => {
    for (const operation of ['plugin:process|exit', 'plugin:clipboard|read_image', 'plugin:window|set_size', 'plugin:shell|execute']) {
      const answer = await app.invoke(operation, {});
      assert.equal(answer.ok, false, operation);
      assert.match(answer.value, /não permitida/, operation);
    }
  });

  it('let the clipboard carry text both ways', async () => {
    const written = await page.evaluate(() => window.__NALVO_SHELL__.clipboard.writeText('copiado ✓'));
    assert.equal(written, undefined);
    assert.equal(await page.evaluate(() => window.__NALVO_SHELL__.clipboard.readText()), 'copiado ✓');
  });

  it('let the folder picker open with its title, and answer null when it is closed', async () => {
    await page.evaluate(() => {
      window.__picked = window.__NALVO_SHELL__.dialog.openFolder({ title: 'Pasta do e2e' });
    });
    await waitFor(() => {
      try {
        closeWindow(app.x11, 'Pasta do e2e');
        return true;
      } catch {
        return false;
      }
    }, 'the folder picker window');
    assert.equal(await page.evaluate(() => window.__picked), null);
  });

  it('let the opener hand only http, https, mailto and tel to the system', async () => {
    const opened = path.join(app.home, 'opened.txt');
    const refused = await page.evaluate(async () => {
      const answers = [];
      for (const url of ['file:///etc/passwd', 'javascript:alert(1)', 'ftp://example.com/', 'HTTPS://example.com/']) {
        answers.push(await window.__NALVO_SHELL__.opener.openUrl(url).then(() => 'opened', (error) => error));
      }
      return answers;
    });
    for (const answer of refused) assert.match(answer, /não permitida/);

    await page.evaluate(() => window.__NALVO_SHELL__.opener.openUrl('https://example.com/a'));
    await page.evaluate(() => window.__NALVO_SHELL__.opener.openUrl('mailto:someone@example.com'));
    const lines = await waitFor(() => {
      const text = fs.existsSync(opened) ? fs.readFileSync(opened, 'utf8') : '';
      return text.includes('mailto:') && text.split('\n').filter(Boolean);
    }, 'the system opener');
    assert.deepEqual(lines, ['https://example.com/a', 'mailto:someone@example.com']);
  });

  it('never hand a link to a scheme the engine does not load to the system, from the page or a frame', async () => {
    const opened = path.join(app.home, 'opened.txt');
    const before = fs.existsSync(opened) ? fs.readFileSync(opened, 'utf8') : '';
    const refused = ['ssh://host/x', 'vscode://file/tmp/x', 'smb://server/share', 'irc://chat.example/room'];
    // An HTML node's frame is sandboxed; a frame without a sandbox shows the engine's own rule.
    const places = [{ frame: null }, { frame: 'allow-scripts' }, { frame: '' }];
    for (const url of refused) {
      for (const { frame } of places) {
        for (const target of ['', '_blank']) {
          const where = await page.evaluate(
            async (url, target, frame) => {
              document.getElementById('e2e-link')?.remove();
              const html = `<a id="e2e-link" href="${url}"${target ? ` target="${target}"` : ''} style="font-size:30px">link</a>`;
              if (frame === null) {
                document.body.insertAdjacentHTML('beforeend', html);
                document.getElementById('e2e-link').style.cssText += ';position:fixed;top:10px;left:10px;z-index:2147483647';
                return 'page';
              }
              const holder = document.createElement('iframe');
              holder.id = 'e2e-link';
              if (frame) holder.sandbox = frame;
              holder.srcdoc = html;
              holder.style.cssText = 'position:fixed;top:0;left:0;width:400px;height:200px;z-index:2147483647;background:#fff';
              const loaded = new Promise((resolve) => (holder.onload = resolve));
              document.body.appendChild(holder);
              await loaded;
              return 'frame';
            },
            url,
            target,
            frame,
          );
          const context = where === 'page' ? page : page.frames().find((each) => each.parentFrame() === page.mainFrame());
          await context.click('#e2e-link');
        }
      }
    }
    await page.evaluate(() => document.getElementById('e2e-link').remove());
    // An allowed link clicked afterwards reaches the system; nothing refused got there before it.
    const allowed = 'mailto:depois@example.com';
    await placeLink(page, allowed, '_blank');
    await page.click('#e2e-link');
    await page.evaluate(() => document.getElementById('e2e-link').remove());
    const added = await waitFor(() => {
      const text = fs.existsSync(opened) ? fs.readFileSync(opened, 'utf8') : '';
      return text.includes(allowed) && text.slice(before.length).split('\n').filter(Boolean);
    }, 'the allowed link at the system opener');
    assert.deepEqual(added, [allowed]);
    assert.equal(page.url(), 'nalvo://localhost/index.html');
  });

  it('keep the main window on its own page: a plain link click goes outside, never a file: link', async () => {
    const opened = path.join(app.home, 'opened.txt');
    const before = fs.existsSync(opened) ? fs.readFileSync(opened, 'utf8') : '';
    for (const url of ['file:///etc/hostname', 'https://example.org/plain']) {
      await placeLink(page, url);
      await page.click('#e2e-link');
    }
    await page.evaluate(() => document.getElementById('e2e-link').remove());
    await page.evaluate(() => {
      window.location.href = 'https://example.org/scripted';
    });
    const added = await waitFor(() => {
      const text = fs.existsSync(opened) ? fs.readFileSync(opened, 'utf8') : '';
      return text.includes('/plain') && text.slice(before.length).split('\n').filter(Boolean);
    }, 'the plainly clicked link at the system opener');
    // The page is still the application's, with its shell API; the file: link reached nothing.
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal(page.url(), 'nalvo://localhost/index.html');
    assert.equal(await page.evaluate(() => typeof window.__NALVO_SHELL__), 'object');
    assert.equal(added[0], 'https://example.org/plain');
    assert.ok(!added.some((line) => line.startsWith('file:')), added.join(', '));
  });

  it('open a link clicked with target _blank, Ctrl or Shift outside, never inside the page', async () => {
    const opened = path.join(app.home, 'opened.txt');
    const cases = [
      { url: 'https://example.org/blank', target: '_blank', key: null },
      { url: 'https://example.org/control', target: '', key: 'Control' },
      { url: 'http://example.org/shift', target: '', key: 'Shift' },
    ];
    for (const { url, target, key } of cases) {
      await placeLink(page, url, target);
      if (key) await page.keyboard.down(key);
      await page.click('#e2e-link');
      if (key) await page.keyboard.up(key);
      await waitFor(
        () => fs.existsSync(opened) && fs.readFileSync(opened, 'utf8').split('\n').includes(url),
        `${url} at the system opener`,
      );
      assert.equal(page.url(), 'nalvo://localhost/index.html', url);
    }
    assert.equal((await app.pagesAt('http')).length, 0);
    await page.evaluate(() => document.getElementById('e2e-link').remove());
  });
});
