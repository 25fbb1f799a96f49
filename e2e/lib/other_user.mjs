// Another local account of this machine, for tests of what a different user can reach. Made once when
// the tests run as root (as CI does); null when it cannot be had, and such tests skip.
import { spawn, spawnSync } from 'node:child_process';

export const OTHER_USER_NAME = 'nalvo-other';

function lookUp() {
  const uid = spawnSync('id', ['-u', OTHER_USER_NAME], { encoding: 'utf8' });
  const gid = spawnSync('id', ['-g', OTHER_USER_NAME], { encoding: 'utf8' });
  if (uid.status !== 0 || gid.status !== 0) return null;
  return { name: OTHER_USER_NAME, uid: Number(uid.stdout.trim()), gid: Number(gid.stdout.trim()) };
}

// {name, uid, gid} of the other account, made on first use; null when not root or it cannot be made.
export function otherUser() {
  if (typeof process.getuid !== 'function' || process.getuid() !== 0) return null;
  const found = lookUp();
  if (found) return found;
  spawnSync('useradd', ['--system', '--no-create-home', '--shell', '/usr/sbin/nologin', OTHER_USER_NAME]);
  return lookUp();
}

// Runs `node -e script` as the other account; resolves with {code, stdout, stderr}.
export function runNodeAsOtherUser(user, script, { timeout = 20000 } = {}) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, ['-e', script], {
      uid: user.uid,
      gid: user.gid,
      cwd: '/',
      env: { PATH: process.env.PATH },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (chunk) => (stdout += chunk));
    child.stderr.on('data', (chunk) => (stderr += chunk));
    const timer = setTimeout(() => child.kill('SIGKILL'), timeout);
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, stdout, stderr });
    });
  });
}
