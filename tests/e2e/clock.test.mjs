// The clock after the wall clock moves under it, on the real binary: a resume
// from sleep (faketime reading its offset from a file, and a stand-in logind
// sending PrepareForSleep(false) on a private system bus) and a change of the
// time zone (a private mount namespace whose /etc is a copy).
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, renameSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { createInterface } from 'node:readline';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import { assert, switchToLabel, test, waitFor } from './harness.mjs';
import { openCalendar, openFromWidget, withProgram } from './lib-windows.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const LIBFAKETIME = '/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1';

/**
 * A wall clock the test moves while the program runs: libfaketime reads the
 * offset from a file on every call; the monotonic clock (the pages' timers)
 * runs on untouched, as across a suspend. An offset, not a start time, so the
 * host and each web process agree on the time.
 */
function movableClock(start) {
  const folder = mkdtempSync(path.join(os.tmpdir(), 'velmorane-clock-'));
  const file = path.join(folder, 'offset');
  const clock = {
    env: [`LD_PRELOAD=${LIBFAKETIME}`, `FAKETIME_TIMESTAMP_FILE=${file}`, 'FAKETIME_NO_CACHE=1',
      'FAKETIME_DONT_FAKE_MONOTONIC=1'],
    /** From now on the wall clock reads `time` (a Date), running on from there. */
    set(time) {
      const seconds = Math.round((time.getTime() - Date.now()) / 1000);
      // Renamed into place, so that no reader sees a half-written file.
      writeFileSync(`${file}.new`, `${seconds >= 0 ? '+' : ''}${seconds}\n`);
      renameSync(`${file}.new`, file);
    },
    remove() {
      rmSync(folder, { recursive: true, force: true });
    },
  };
  clock.set(start);
  return clock;
}

/** The stand-in logind with its own bus; `wake()` sends PrepareForSleep(false). */
async function startLogind() {
  const child = spawn(path.join(here, 'helpers', 'fake_logind.py'), [], { stdio: ['pipe', 'pipe', 'pipe'] });
  const events = [];
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  createInterface({ input: child.stdout }).on('line', (line) => events.push(JSON.parse(line)));
  const exited = new Promise((resolve) => child.once('exit', resolve));
  const stop = async () => {
    child.stdin.end();
    await Promise.race([exited, sleep(3000)]);
    if (child.exitCode === null) child.kill('SIGTERM');
  };
  const next = (kind) => waitFor(null, () => {
    const index = events.findIndex((e) => e.event === kind);
    return index >= 0 && events.splice(index, 1)[0];
  }, `the fake logind reported no ${kind} (events: ${JSON.stringify(events)}; stderr: ${stderr})`);
  try {
    const { address } = await next('ready');
    return {
      address,
      stop,
      /** Sends the wake-up signal; gives the moment (this process's performance.now()) it went out. */
      async wake() {
        const at = performance.now();
        child.stdin.write('wake\n');
        await next('sent');
        return at;
      },
    };
  } catch (error) {
    await stop();
    throw error;
  }
}

/**
 * In the window `label`, notes the first moment at which every check holds
 * (an element found by `selector`, with exactly `text` when given). The
 * moment is the page's performance.now(); `offset` turns this process's
 * performance.now() into the page's, to within the round trip of one call.
 */
async function watchFor(browser, label, checks) {
  await switchToLabel(browser, label);
  const before = performance.now();
  const { pageNow, metAlready } = await browser.execute((list) => {
    const met = () => list.every(({ selector, text }) => {
      const element = document.querySelector(selector);
      return element !== null && (text === undefined || element.textContent === text);
    });
    const probe = { metAt: null };
    window.__clockProbe = probe;
    new MutationObserver(() => {
      if (probe.metAt === null && met()) probe.metAt = performance.now();
    }).observe(document.documentElement, { subtree: true, childList: true, characterData: true, attributes: true });
    return { pageNow: performance.now(), metAlready: met() };
  }, checks);
  const after = performance.now();
  assert(!metAlready, `${label} already shows ${JSON.stringify(checks)} before the change`);
  return { label, checks, offset: pageNow - (before + after) / 2 };
}

/** Milliseconds from `sentAt` (this process's performance.now()) until the probe's window showed its checks. */
async function shownAfter(browser, probe, sentAt) {
  await switchToLabel(browser, probe.label);
  let last;
  const metAt = await waitFor(browser, async () => {
    last = await browser.execute((list) => list.map(({ selector }) => {
      const element = document.querySelector(selector);
      return element && element.textContent;
    }).concat(window.__clockProbe.metAt), probe.checks);
    return last[last.length - 1];
  }, `${probe.label} never showed ${JSON.stringify(probe.checks)} (last: ${JSON.stringify(last)})`, 65000);
  return Math.round(metAt - (sentAt + probe.offset));
}

function assertWithin(ms, limit, what) {
  assert(ms <= limit, `${what} took ${ms} ms, more than ${limit} ms`);
}

function seededTask(id, title, endDate) {
  return {
    id, title, endDate, completed: false, completedAt: null, createdAt: '2025-04-01T08:00:00.000Z', transferCount: 0,
  };
}

test('after a resume from 10:00:30 to 12:47:10 the widget shows 12:47 within a second of the signal', async () => {
  const clock = movableClock(new Date(2025, 3, 14, 10, 0, 30));
  const logind = await startLogind();
  try {
    const wrapper = ['env', ...clock.env, `DBUS_SYSTEM_BUS_ADDRESS=${logind.address}`];
    await withProgram({ wrapper }, async (browser) => {
      await waitFor(browser, () => browser.execute(() => document.querySelector('.widget__time').textContent === '10:00AM'),
        'the widget did not start at 10:00');
      const probe = await watchFor(browser, 'main', [{ selector: '.widget__time', text: '12:47PM' }]);
      clock.set(new Date(2025, 3, 14, 12, 47, 10));
      const sentAt = await logind.wake();
      assertWithin(await shownAfter(browser, probe, sentAt), 1000, 'showing 12:47');
    });
  } finally {
    await logind.stop();
    clock.remove();
  }
});

test('after a resume across midnight the date line, the calendar\'s today and the tasks\' statuses move on within a second', async () => {
  const clock = movableClock(new Date(2025, 3, 14, 23, 40, 10));
  const logind = await startLogind();
  const tasks = [
    seededTask('due-today', 'Send the invoice', '2025-04-14'),
    seededTask('due-tomorrow', 'Water the plants', '2025-04-15'),
  ];
  try {
    const wrapper = ['env', ...clock.env, `DBUS_SYSTEM_BUS_ADDRESS=${logind.address}`];
    await withProgram({ wrapper, tasks }, async (browser) => {
      await openCalendar(browser);
      await openFromWidget(browser, 'tasks');
      await waitFor(browser, () => browser.execute(() => document.querySelector('.task--today .task__title')),
        'the tasks window did not list the seeded tasks');
      const probes = [
        await watchFor(browser, 'tasks', [
          { selector: '.task--overdue .task__title', text: 'Send the invoice' },
          { selector: '.task--today .task__title', text: 'Water the plants' },
          { selector: '.tasks__subtitle', text: '2 pending · 1 overdue · 1 due today' },
        ]),
        await watchFor(browser, 'main', [
          { selector: '.widget__date', text: 'Baisakh 2, 2082' },
          { selector: '.calendar__day--today > :first-child', text: '2' },
          { selector: '.calendar__footer-date', text: 'Tuesday · 15 Apr 2025' },
          { selector: '.widget__icon-btn--alert-overdue' },
        ]),
      ];
      // Asleep overnight: the pages' minute timers are far from due on waking.
      clock.set(new Date(2025, 3, 15, 7, 30, 10));
      const sentAt = await logind.wake();
      for (const probe of probes) {
        assertWithin(await shownAfter(browser, probe, sentAt), 1000, `the ${probe.label} window moving on`);
      }
    });
  } finally {
    await logind.stop();
    clock.remove();
  }
});

test('after the time zone changes from UTC to Asia/Kathmandu the widget shows Kathmandu\'s time within two seconds', async () => {
  assert(process.getuid() === 0, 'a private mount namespace with /etc replaced needs root');
  // 10:00:05 UTC is 15:45:05 in Kathmandu (UTC+05:45).
  const clock = movableClock(new Date(Date.UTC(2025, 3, 14, 10, 0, 5)));
  const scratch = mkdtempSync(path.join(os.tmpdir(), 'velmorane-etc-'));
  const etc = path.join(scratch, 'etc');
  const zone = (name) => {
    symlinkSync(`/usr/share/zoneinfo/${name}`, path.join(etc, 'localtime.new'));
    renameSync(path.join(etc, 'localtime.new'), path.join(etc, 'localtime'));
  };
  try {
    execFileSync('cp', ['-a', '/etc', etc]);
    zone('UTC');
    // The program sees the copy as /etc; TZ must not hide the zone file.
    const wrapper = ['unshare', '--mount', '--propagation', 'private', 'sh', '-c',
      'mount --bind "$0" /etc && exec env -u TZ "$@"', etc, 'env', ...clock.env];
    await withProgram({ wrapper }, async (browser) => {
      await waitFor(browser, () => browser.execute(() => document.querySelector('.widget__time').textContent === '10:00AM'),
        'the widget did not start at 10:00 UTC');
      const probe = await watchFor(browser, 'main', [{ selector: '.widget__time', text: '03:45PM' }]);
      const switchedAt = performance.now();
      zone('Asia/Kathmandu');
      assertWithin(await shownAfter(browser, probe, switchedAt), 2000, 'showing Kathmandu\'s 15:45');
    });
  } finally {
    clock.remove();
    rmSync(scratch, { recursive: true, force: true });
  }
});
