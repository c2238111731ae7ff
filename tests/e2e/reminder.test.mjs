// The daily reminder on the real binary, with a stand-in notification service
// on the run's private session bus: one notice at the reminder's time, one at
// start once the time has passed, none again that day, none when nothing is
// due; its click opens the tasks window.
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import {
  DEFAULT_SETTINGS_RECORD, assertEqual, launch, quit, readStore, resetData, switchToLabel, test, waitFor, writeStoreFile,
} from './harness.mjs';
import { gdbusCall, nameHasOwner, openLabels, startNotifications } from './lib-desktop.mjs';

const TODAY = '2025-04-14';

function seededTask(id, title, endDate) {
  return { id, title, endDate, completed: false, completedAt: null, createdAt: '2025-04-01T08:00:00.000Z', transferCount: 0 };
}

/**
 * Runs `body(browser, notices)` against a program started at `fakeTime` with
 * the given tasks, the reminder at `remindAt` and, when given, the day it
 * was last shown; the data folder starts and ends clean.
 */
async function withReminder({ fakeTime, tasks, remindAt = '09:00', shownOn, service = [] }, body) {
  resetData();
  writeStoreFile('settings.json', 'settings', { ...DEFAULT_SETTINGS_RECORD, remindAt });
  writeStoreFile('tasks.json', 'tasks', tasks);
  if (shownOn) writeStoreFile('reminder.json', 'shownOn', shownOn);
  const notices = await startNotifications(service);
  const browser = await launch({ fakeTime });
  try {
    await body(browser, notices);
  } finally {
    await quit(browser);
    await notices.stop();
    resetData();
  }
}

const noticesSent = (notices) => notices.events.filter((e) => e.event === 'notify');

test('at the reminder time one notice tells of the tasks due, and its click opens the tasks window', async () => {
  const tasks = [
    seededTask('invoice', 'Send the invoice', TODAY),
    seededTask('fee', 'Pay the school fee', '2025-04-10'),
    seededTask('later', 'Water the plants', '2025-04-20'),
  ];
  await withReminder({ fakeTime: `${TODAY} 09:59:40`, tasks, remindAt: '10:00' }, async (browser, notices) => {
    assertEqual(noticesSent(notices).length, 0, 'notices before the time');
    const notice = await notices.next('notify', 40000);
    assertEqual([notice.app, notice.summary, notice.body], ['Velmorane', '1 task due today, 1 overdue', 'Pay the school fee\nSend the invoice'],
      'the notice');
    assertEqual(notice.actions[0], 'default', 'the notice has a default action');
    // It stays until dismissed and carries the program's icon.
    assertEqual([notice.timeout, notice.urgency, notice.resident], [0, 2, true], 'timeout, urgency, resident');
    assertEqual([notice.icon, notice.image], ['com.velmorane.widget', [32, 32, 32 * 32 * 4]], 'the icon');
    await waitFor(null, () => readStore('reminder.json')?.shownOn === TODAY, 'the day shown was not stored');
    assertEqual(await openLabels(browser), ['main'], 'windows before the click');
    await notices.invoke(notice.id);
    await waitFor(browser, async () => (await openLabels(browser)).includes('tasks'), 'the click did not open the tasks window');
    // The reminder was about an overdue task: the window shows that filter.
    await switchToLabel(browser, 'tasks');
    await waitFor(browser, () => browser.execute(() => document.querySelector('.tasks__chip--active')?.textContent ?? ''),
      'no active filter');
    const active = await browser.execute(() => document.querySelector('.tasks__chip--active')?.textContent ?? '');
    assertEqual(active.startsWith('Overdue'), true, `the active filter (${active})`);
    await switchToLabel(browser, 'main');
    await sleep(2000);
    assertEqual(noticesSent(notices).length, 1, 'notices sent');
  });
});

test('a start after the time shows the notice once, and a later start that day none', async () => {
  const tasks = [seededTask('invoice', 'Send the invoice', TODAY)];
  await withReminder({ fakeTime: `${TODAY} 12:00:00`, tasks }, async (_browser, notices) => {
    const notice = await notices.next('notify', 30000);
    assertEqual(notice.summary, '1 task due today', 'the notice');
    await waitFor(null, () => readStore('reminder.json')?.shownOn === TODAY, 'the day shown was not stored');
  });
  await withReminder({ fakeTime: `${TODAY} 13:00:00`, tasks, shownOn: TODAY }, async (browser, notices) => {
    await waitFor(browser, () => browser.execute(() => document.querySelector('.widget__icon-btn--alert-due') !== null),
      'the bell does not show the task due');
    await sleep(3000);
    assertEqual(noticesSent(notices).length, 0, 'notices on the second start');
  });
});

test('no notice when nothing is due, nor when the reminder is off', async () => {
  for (const [tasks, remindAt] of [
    [[seededTask('later', 'Water the plants', '2025-04-20')], '09:00'],
    [[seededTask('invoice', 'Send the invoice', TODAY)], null],
  ]) {
    await withReminder({ fakeTime: `${TODAY} 12:00:00`, tasks, remindAt }, async (browser, notices) => {
      await waitFor(browser, () => browser.execute(() => document.querySelector('.widget__time') !== null), 'no widget');
      await sleep(4000);
      assertEqual(noticesSent(notices).length, 0, `notices (${remindAt})`);
      assertEqual(readStore('reminder.json'), null, 'reminder.json');
    });
  }
});

test('a notice the service refuses, or never answers, is not counted as shown', async () => {
  const tasks = [seededTask('invoice', 'Send the invoice', TODAY)];
  for (const service of [['--refuse'], ['--silent']]) {
    await withReminder({ fakeTime: `${TODAY} 12:00:00`, tasks, service }, async (_browser, notices) => {
      await notices.next('notify', 30000);
      // The notifier waits 25 s for an answer before it gives up.
      await sleep(service[0] === '--silent' ? 30000 : 4000);
      assertEqual(readStore('reminder.json'), null, `reminder.json after ${service[0]}`);
    });
  }
}, { timeout: 180000 });

test('a service D-Bus starts on demand is started, and the notice counts once it took it', async () => {
  // As stock Xfce's: installed as an activatable service, not running.
  const services = path.join(process.env.XDG_DATA_HOME, 'dbus-1', 'services');
  const file = path.join(services, 'org.freedesktop.Notifications.service');
  const log = path.join(process.env.XDG_CACHE_HOME, 'activated-notifications.log');
  const helper = path.join(path.dirname(fileURLToPath(import.meta.url)), 'helpers', 'fake_notifications.py');
  mkdirSync(services, { recursive: true });
  rmSync(log, { force: true });
  writeFileSync(file, `[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=${helper} --no-stdin --log ${log}\n`);
  resetData();
  writeStoreFile('settings.json', 'settings', { ...DEFAULT_SETTINGS_RECORD, remindAt: '09:00' });
  writeStoreFile('tasks.json', 'tasks', [seededTask('invoice', 'Send the invoice', TODAY)]);
  assertEqual(nameHasOwner('org.freedesktop.Notifications'), false, 'a service running before the start');
  const browser = await launch({ fakeTime: `${TODAY} 12:00:00` });
  try {
    const notice = await waitFor(null, () => {
      if (!existsSync(log)) return null;
      return readFileSync(log, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line))
        .find((e) => e.event === 'notify') ?? null;
    }, 'the started service got no notice', 30000);
    assertEqual(notice.summary, '1 task due today', 'the notice');
    await waitFor(null, () => readStore('reminder.json')?.shownOn === TODAY, 'the day shown was not stored');
  } finally {
    await quit(browser);
    rmSync(file, { force: true });
    if (nameHasOwner('org.freedesktop.Notifications')) {
      const pid = /uint32 (\d+)/.exec(gdbusCall('org.freedesktop.DBus', '/org/freedesktop/DBus',
        'org.freedesktop.DBus.GetConnectionUnixProcessID', 'org.freedesktop.Notifications'))[1];
      process.kill(Number(pid));
      await waitFor(null, () => !nameHasOwner('org.freedesktop.Notifications'), 'the started service did not stop');
    }
    resetData();
  }
});

test('a service that starts after the program and reads no markup gets the text as it is', async () => {
  resetData();
  writeStoreFile('settings.json', 'settings', { ...DEFAULT_SETTINGS_RECORD, remindAt: '10:00' });
  writeStoreFile('tasks.json', 'tasks', [seededTask('tv', 'Tom & Jerry <3', TODAY)]);
  const browser = await launch({ fakeTime: `${TODAY} 09:59:40` });
  let notices;
  try {
    await waitFor(browser, () => browser.execute(() => document.querySelector('.widget__time') !== null), 'no widget');
    notices = await startNotifications(['--no-markup']);
    const notice = await notices.next('notify', 40000);
    assertEqual(notice.body, 'Tom & Jerry <3', 'the body');
  } finally {
    await quit(browser);
    await notices?.stop();
    resetData();
  }
});
