// The updater as the page sees it in a build without a feed, and the restart after an update replaced the program.
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { appPath, removeHome, startApp, waitFor } from '../lib/app.mjs';

const homes = [];
let app;

after(async () => {
  if (app) await app.stop();
  for (const home of homes) removeHome(home);
});

describe('updater in a build without a feed', () => {
  it('checks to null, has nothing to install and shows no card', async () => {
    app = await startApp();
    homes.push(app.home);
    const page = await app.mainPage();
    const outcome = await page.evaluate(async () => {
      const updater = window.__NALVO_SHELL__.updater;
      const settle = (promise) => promise.then((value) => ({ ok: true, value }), (error) => ({ ok: false, value: error }));
      const events = [];
      return {
        check: await settle(updater.check()),
        install: await settle(updater.downloadAndInstall((event) => events.push(event))),
        events,
      };
    });
    assert.deepEqual(outcome, {
      check: { ok: true, value: null },
      install: { ok: false, value: 'nenhuma atualização pendente' },
      events: [],
    });
    // The page's own check at start-up came first; it found nothing, so no card.
    await waitFor(() => page.evaluate(() => document.body.innerText.length > 0), 'the page to render');
    assert.equal(await page.evaluate(() => document.querySelector('.update-card')), null);
    assert.ok(!(await page.evaluate(() => document.body.innerText.includes('Atualização disponível'))));
    await app.stop();
    app = null;
  });
});

describe('restart after an update', () => {
  it('runs the file now at the program path, not the replaced one', async () => {
    const installed = fs.mkdtempSync(path.join(path.dirname(appPath()), '..', 'e2e-installed-'));
    const executable = path.join(installed, 'nalvo');
    fs.copyFileSync(appPath(), executable);
    fs.copyFileSync(path.join(path.dirname(appPath()), 'nalvo-cli'), path.join(installed, 'nalvo-cli'));
    fs.chmodSync(executable, 0o755);
    try {
      app = await startApp({ executable });
      homes.push(app.home);
      const page = await app.mainPage();
      // What the installer does: a new file renamed over the program's path.
      const marker = path.join(app.home, 'new-version-ran');
      const update = path.join(installed, '.nalvo-update');
      fs.writeFileSync(update, `#!/bin/sh\necho "$@" > '${marker}'\nexit 0\n`, { mode: 0o755 });
      fs.renameSync(update, executable);
      const answer = page.evaluate(() => window.__NALVO_SHELL__.process.relaunch()).then(
        () => 'resolved',
        (error) => String(error),
      );
      await waitFor(() => app.run.exited, 'the old run to hand over to the new file', 60000);
      assert.ok(fs.existsSync(marker), `the new file never ran; the restart answered ${await Promise.race([answer, 'nothing'])}\n${app.stderr}`);
      assert.deepEqual(app.run.exited, { code: 0, signal: null });
    } finally {
      if (app) await app.stop();
      app = null;
      fs.rmSync(installed, { recursive: true, force: true });
    }
  });
});
