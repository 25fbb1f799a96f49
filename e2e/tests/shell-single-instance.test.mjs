// The single instance of the real program: simultaneous launches, and launches that cannot be the only one.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launchTogether, removeHome, waitFor } from '../lib/app.mjs';

describe('two launches at the same moment', () => {
  it('run exactly one program; the other hands over to it and exits 0', async () => {
    for (let attempt = 1; attempt <= 3; attempt++) {
      const together = await launchTogether(2);
      try {
        const copies = await waitFor(() => {
          const now = together.copies.map((copy) => copy());
          const ended = now.filter((copy) => copy.code !== null);
          const running = now.filter((copy) => copy.code === null && copy.stdout.includes('servidor IPC'));
          return ended.length === 1 && running.length === 1 && now;
        }, `attempt ${attempt}: one copy ended and one running`, 60000);
        const ended = copies.find((copy) => copy.code !== null);
        assert.equal(ended.code, 0, `attempt ${attempt}: ${ended.stderr}`);
        assert.doesNotMatch(ended.stdout, /servidor IPC|observando|instalada/, `attempt ${attempt}`);
      } finally {
        await together.stop();
        removeHome(together.home);
      }
    }
  });
});

describe('a launch that cannot be the only instance', () => {
  it('stops with a message and status 1', async () => {
    const home = fs.mkdtempSync(path.join('/tmp', 'nalvo-e2e-instance-'));
    const uid = process.getuid();
    const deep = path.join(home, 'x'.repeat(60), 'y'.repeat(60));
    fs.mkdirSync(deep, { recursive: true, mode: 0o700 });
    const open = path.join(home, 'open');
    fs.mkdirSync(open);
    fs.chmodSync(open, 0o777);
    const loose = path.join(home, 'loose');
    fs.mkdirSync(path.join(loose, `nalvo-${uid}`), { recursive: true });
    fs.chmodSync(path.join(loose, `nalvo-${uid}`), 0o755);
    const cases = [
      { changes: { XDG_RUNTIME_DIR: deep }, error: `cannot listen on ${deep}/com.orvendel.nalvo.socket: ` },
      // A runtime folder open to others gives way to the temporary one, here unusable too.
      { changes: { XDG_RUNTIME_DIR: open, TMPDIR: loose }, error: `${loose}/nalvo-${uid} is open to other users (mode 0755)` },
      { changes: { XDG_RUNTIME_DIR: null, TMPDIR: loose }, error: `${loose}/nalvo-${uid} is open to other users (mode 0755)` },
    ];
    try {
      for (const { changes, error } of cases) {
        const launch = await launchTogether(1, { changes });
        try {
          const [copy] = await waitFor(() => {
            const now = launch.copies.map((each) => each());
            return now[0].code !== null && now;
          }, `the launch with ${JSON.stringify(changes)} to end`, 60000);
          assert.equal(copy.code, 1, copy.stderr);
          assert.ok(copy.stderr.includes(`error while running the application: single instance: ${error}`), copy.stderr);
          assert.doesNotMatch(copy.stdout, /servidor IPC/);
        } finally {
          await launch.stop();
          removeHome(launch.home);
        }
      }
    } finally {
      removeHome(home);
    }
  });
});
