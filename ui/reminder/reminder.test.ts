import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { DesktopNotice } from '../shell';
import type { Task } from '../tasks';
import { DailyReminder } from './DailyReminder';
import { reminderNotice } from './notice';
import { isReminderDue, msUntilNextReminder, reminderDay } from './schedule';

const TODAY = '2025-04-14';
const at = (time: string, day = TODAY) => new Date(`${day}T${time}`);
const task = (title: string, endDate: string, completed = false): Task => ({
  id: title,
  title,
  endDate,
  completed,
  completedAt: completed ? '2025-04-13T10:00:00.000Z' : null,
  createdAt: '2025-04-01T08:00:00.000Z',
  transferCount: 0,
});

describe('isReminderDue', () => {
  it.each<[string, Date, string | null, string | null, boolean]>([
    ['before the time', at('08:59:59'), '09:00', null, false],
    ['at the time', at('09:00:00'), '09:00', null, true],
    ['after the time', at('17:30'), '09:00', '2025-04-13', true],
    ['shown today already', at('17:30'), '09:00', TODAY, false],
    ['off', at('17:30'), null, null, false],
    ['a time at midnight', at('00:00'), '00:00', null, true],
    // Back into the day before (a resume, a zone change): shown already.
    ['shown on the next day', at('17:30'), '09:00', '2025-04-15', false],
    ['shown two days ahead', at('17:30'), '09:00', '2025-04-16', false],
    ['shown far ahead by a wrong clock', at('17:30'), '09:00', '2030-01-01', true],
  ])('%s', (_name, now, remindAt, shownOn, expected) => {
    expect(isReminderDue(now, remindAt, shownOn)).toBe(expected);
  });
});

describe('msUntilNextReminder', () => {
  const MINUTE = 60_000;
  it.each([
    ['later today', at('08:00'), '09:00', 60 * MINUTE],
    ['at the time: tomorrow', at('09:00'), '09:00', 24 * 60 * MINUTE],
    ['passed: tomorrow', at('23:30'), '00:15', 45 * MINUTE],
  ])('%s', (_name, now, remindAt, ms) => {
    expect(msUntilNextReminder(now, remindAt)).toBe(ms);
  });
});

describe('the reminder on Nepal time, as the widget shows it', () => {
  // 09:00 in Nepal is 03:15 UTC, whatever this computer's zone.
  const utc = (text: string) => new Date(`${text}Z`);
  it.each<[string, Date, string | null, boolean]>([
    ['a minute before the time', utc('2025-04-14T03:14:00'), null, false],
    ['at the time', utc('2025-04-14T03:15:00'), null, true],
    ['shown on this Nepal day already', utc('2025-04-14T10:00:00'), '2025-04-14', false],
    // 19:00 UTC on the 14th is 00:45 on the 15th in Nepal: a new day, time not yet come.
    ['past Nepal midnight, before the time', utc('2025-04-14T19:00:00'), '2025-04-14', false],
    ['the next Nepal day at the time', utc('2025-04-15T03:15:00'), '2025-04-14', true],
  ])('%s', (_name, now, shownOn, expected) => {
    expect(isReminderDue(now, '09:00', shownOn, 'nepal')).toBe(expected);
  });

  it('waits for the time on the Nepal clock and counts the Nepal day', () => {
    expect(msUntilNextReminder(utc('2025-04-14T03:00:00'), '09:00', 'nepal')).toBe(15 * 60_000);
    expect(msUntilNextReminder(utc('2025-04-14T03:15:00'), '09:00', 'nepal')).toBe(24 * 60 * 60_000);
    expect(reminderDay(utc('2025-04-13T20:00:00'), 'nepal')).toBe('2025-04-14');
  });
});

describe('reminderNotice', () => {
  it.each<[string, Task[], DesktopNotice | null]>([
    ['nothing at all', [], null],
    ['only upcoming and completed tasks', [task('Later', '2025-04-15'), task('Done', TODAY, true)], null],
    ['one due today', [task('Pay rent', TODAY)], { title: '1 task due today', body: 'Pay rent', tag: 'today' }],
    ['overdue only', [task('Call home', '2025-04-10'), task('Pay fee', '2025-04-13')], { title: '2 tasks overdue', body: 'Call home\nPay fee', tag: 'overdue' }],
    [
      'both, overdue ones listed first, the rest counted',
      [task('A', '2025-04-10'), task('B', TODAY), task('C', TODAY), task('D', TODAY)],
      { title: '3 tasks due today, 1 overdue', body: 'A\nB\nC\nand 1 more', tag: 'overdue' },
    ],
    [
      'a title the host would refuse, from a file written before titles were cleaned',
      [task('Pay\u0001rent\u001b', TODAY), task('Call\u007fhome', TODAY)],
      { title: '2 tasks due today', body: 'Pay rent \nCall home', tag: 'today' },
    ],
  ])('%s', (_name, tasks, expected) => {
    expect(reminderNotice(tasks, TODAY)).toEqual(expected);
  });

  it('keeps long titles within what every desktop shows', () => {
    const long = (c: string) => task(c.repeat(255), TODAY);
    const notice = reminderNotice([long('a'), long('b'), long('c'), long('d')], TODAY)!;
    expect(notice.body.length).toBeLessThanOrEqual(255);
    expect(notice.body.split('\n').map((line) => line.at(-1))).toEqual(['…', '…', '…', 'e']);
    // A cut never splits a surrogate pair.
    const emoji = reminderNotice([task('😀'.repeat(200), TODAY)], TODAY)!;
    expect(emoji.body.length).toBeLessThanOrEqual(255);
    expect(emoji.body).toMatch(/^(😀)+…$/u);
  });
});

describe('DailyReminder', () => {
  let shown: DesktopNotice[];
  let stored: string | null;
  let tasks: Task[] | null;
  let showable: boolean;
  let reminder: DailyReminder;

  const start = () => {
    reminder = new DailyReminder({
      tasks: () => tasks,
      readShownOn: () => Promise.resolve(stored),
      storeShownOn: (day) => {
        stored = day;
        return Promise.resolve();
      },
      show: (notice) => {
        if (showable) shown.push(notice);
        return Promise.resolve(showable);
      },
    });
    return reminder;
  };
  const settle = () => vi.advanceTimersByTimeAsync(0);

  beforeEach(() => {
    vi.useFakeTimers();
    shown = [];
    stored = null;
    tasks = [task('Pay rent', TODAY)];
    showable = true;
  });
  afterEach(() => {
    reminder.stop();
    vi.useRealTimers();
  });

  it('shows once at the time, stores the day, and not again that day', async () => {
    vi.setSystemTime(at('08:00'));
    start().setTime('09:00');
    await settle();
    expect(shown).toEqual([]);
    await vi.advanceTimersByTimeAsync(60 * 60_000);
    expect(shown.map((n) => n.title)).toEqual(['1 task due today']);
    expect(stored).toBe(TODAY);
    reminder.clockChanged();
    await vi.advanceTimersByTimeAsync(10 * 60 * 60_000);
    expect(shown).toHaveLength(1);
    // The next day, at the time, once more.
    tasks = [task('Pay rent', '2025-04-15')];
    await vi.advanceTimersByTimeAsync(14 * 60 * 60_000);
    expect(shown).toHaveLength(2);
    expect(stored).toBe('2025-04-15');
  });

  it('shows at start when the time has passed, but not when the day stored is today', async () => {
    vi.setSystemTime(at('12:00'));
    start().setTime('09:00');
    await settle();
    expect(shown).toHaveLength(1);
    reminder.stop();

    start().setTime('09:00');
    await settle();
    expect(shown).toHaveLength(1);
  });

  it('waits for the task list before looking', async () => {
    vi.setSystemTime(at('12:00'));
    tasks = null;
    start().setTime('09:00');
    await settle();
    expect(shown).toEqual([]);
    tasks = [task('Pay rent', TODAY)];
    await reminder.look();
    expect(shown).toHaveLength(1);
  });

  it.each<[string, string | null, () => void]>([
    ['nothing is due', '09:00', () => (tasks = [task('Later', '2025-04-20')])],
    ['the reminder is off', null, () => undefined],
    ['the desktop cannot show it', '09:00', () => (showable = false)],
  ])('shows nothing and stores nothing when %s', async (_name, remindAt, arrange) => {
    vi.setSystemTime(at('08:00'));
    arrange();
    start().setTime(remindAt);
    await vi.advanceTimersByTimeAsync(2 * 60 * 60_000);
    expect(shown).toEqual([]);
    expect(stored).toBeNull();
  });

  it('looks after a resume that crossed the time, and at a new time set later that day', async () => {
    vi.setSystemTime(at('08:00'));
    start().setTime('09:00');
    tasks = [task('Later', '2025-04-20')];
    await vi.advanceTimersByTimeAsync(60 * 60_000);
    expect(shown).toEqual([]);
    // A task due today added later: the day was looked at, so nothing until a new time.
    tasks = [task('Pay rent', TODAY)];
    reminder.clockChanged();
    await settle();
    expect(shown).toEqual([]);
    reminder.setTime('10:00');
    await settle();
    expect(shown).toEqual([]);
    vi.setSystemTime(at('12:00'));
    reminder.clockChanged();
    await settle();
    expect(shown).toHaveLength(1);
  });
});
