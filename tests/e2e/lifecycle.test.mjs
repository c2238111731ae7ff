// Start and end of the process.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { assert, assertEqual, launch, quit, test, waitFor } from './harness.mjs';

test('without a display the start fails, saying why on standard error, with a non-zero status', async () => {
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const run = spawnSync(process.env.VELMORANE_BIN, [], { env, encoding: 'utf8', timeout: 20000 });
  assert(run.status !== 0 && run.status !== null, `status ${run.status}`);
  assert(/^running the application failed: \S/m.test(run.stderr), `stderr: ${run.stderr}`);
});

test('closing the last window ends the program with status 0', async () => {
  const folder = mkdtempSync(path.join(tmpdir(), 'velmorane-exit-'));
  const statusFile = path.join(folder, 'status');
  const browser = await launch({ statusFile });
  try {
    // The page goes with its window: the call starts after the script has
    // answered WebDriver, and nothing waits for its answer.
    await browser.execute(() => {
      setTimeout(() => window.__VELMORANE__.invoke('window.close', { label: 'main' }), 200);
    });
    const status = await waitFor(browser, () => existsSync(statusFile) && readFileSync(statusFile, 'utf8').trim(),
      'the program did not end');
    assertEqual(status, '0', 'exit status');
  } finally {
    await quit(browser);
    rmSync(folder, { recursive: true, force: true });
  }
});
