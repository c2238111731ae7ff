import { BsDate, bsMonthLengths, convertAdDayToBs, type Language } from '../bs';
import { FIRST_VIEW_YEAR, shiftMonth, type ViewedMonth } from '../bsmonth';
import {
  TaskStatus,
  classifyTask,
  dateFromDayKey,
  formatDayKey,
  type DayKey,
  type Task,
} from '../tasks';
import { wallClock, type ClockZone } from '../zone';
import { localiseNumber } from './clockText';

// Today, marks and footer of the calendar panel. No DOM here. The month
// arithmetic and grid are every BS month view's, in ../bsmonth.

export interface BsDay extends ViewedMonth {
  date: number;
}

/** Today's BS date in the zone, or null when `now` lies outside the table. */
export function bsDayOf(now: Date, zone: ClockZone = 'local'): BsDay | null {
  try {
    const { year, month, date } = wallClock(now, zone);
    const { bs } = convertAdDayToBs(year, month, date);
    return { year: bs.year, month: bs.month, date: bs.date };
  } catch {
    return null;
  }
}

/** The key of today in the zone: the panel's today mark and its footer's default day. */
export function todayKeyIn(now: Date, zone: ClockZone = 'local'): DayKey {
  const { year, month, date } = wallClock(now, zone);
  return formatDayKey(year, month + 1, date);
}

/** The month the panel opens on: today's, or Baisakh 2000 outside the table. */
export function initialViewedMonth(now: Date, zone: ClockZone = 'local'): ViewedMonth {
  const today = bsDayOf(now, zone);
  return today ? { year: today.year, month: today.month } : { year: FIRST_VIEW_YEAR, month: 0 };
}

type DatedTask = Pick<Task, 'endDate' | 'completed'>;

/** Status of each day with open tasks; overdue outranks whatever came first. */
export function dayStatusMap(tasks: readonly DatedTask[], today: DayKey): Map<DayKey, TaskStatus> {
  const map = new Map<DayKey, TaskStatus>();
  for (const task of tasks) {
    const status = classifyTask(task, today);
    if (status === TaskStatus.COMPLETED) continue;
    if (!map.has(task.endDate) || status === TaskStatus.OVERDUE) map.set(task.endDate, status);
  }
  return map;
}

/** The open tasks of each day, counted in one pass: the grid asks for all 42 cells on every render. */
export function pendingCounts(tasks: readonly DatedTask[]): Map<DayKey, number> {
  const counts = new Map<DayKey, number>();
  for (const task of tasks) if (!task.completed) counts.set(task.endDate, (counts.get(task.endDate) ?? 0) + 1);
  return counts;
}

export function pendingCount(tasks: readonly DatedTask[], day: DayKey): number {
  let count = 0;
  for (const task of tasks) if (!task.completed && task.endDate === day) count += 1;
  return count;
}

/** "1 task", "2 tasks", "३ काम"; null when there is nothing to show. */
export function pendingText(count: number, language: Language): string | null {
  if (count <= 0) return null;
  const word = language === 'np' ? 'काम' : count === 1 ? 'task' : 'tasks';
  return `${localiseNumber(count, language)} ${word}`;
}

export interface FooterRecord {
  /** Long weekday name in the language. */
  weekday: string;
  /** en-GB day, short month and year, ASCII digits in both languages. */
  adDate: string;
  pending: number;
}

let adFormatter: Intl.DateTimeFormat | undefined;

export function formatAdDate(date: Date): string {
  adFormatter ??= new Intl.DateTimeFormat('en-GB', { day: 'numeric', month: 'short', year: 'numeric' });
  return adFormatter.format(date);
}

/** The footer of one day, or null when the day lies outside the table. */
export function footerRecord(day: DayKey, tasks: readonly DatedTask[], language: Language): FooterRecord | null {
  try {
    const date = dateFromDayKey(day);
    const weekday = new BsDate(date).format('ddd', language);
    return { weekday, adDate: formatAdDate(date), pending: pendingCount(tasks, day) };
  } catch {
    return null;
  }
}

const DAY_MS = 86_400_000;

function shiftKey(key: DayKey, days: number): DayKey {
  const [year, month, date] = key.split('-').map(Number);
  const shifted = new Date(Date.UTC(year, month - 1, date) + days * DAY_MS);
  return formatDayKey(shifted.getUTCFullYear(), shifted.getUTCMonth() + 1, shifted.getUTCDate());
}

/**
 * The day a key press moves to in a month grid, as date pickers do: arrows by
 * a day or a week, Home and End to the week's ends, Page Up and Page Down by a
 * BS month (the same day, or the month's last). Null for another key, or past
 * the table's ends.
 */
export function movedDay(key: DayKey, keyName: string): DayKey | null {
  const weekday = new Date(`${key}T00:00:00Z`).getUTCDay();
  const days: Record<string, number> = {
    ArrowLeft: -1,
    ArrowRight: 1,
    ArrowUp: -7,
    ArrowDown: 7,
    Home: -weekday,
    End: 6 - weekday,
  };
  try {
    if (keyName in days) {
      const next = shiftKey(key, days[keyName]);
      return bsDayOf(dateFromDayKey(next)) ? next : null;
    }
    if (keyName !== 'PageUp' && keyName !== 'PageDown') return null;
    const bs = bsDayOf(dateFromDayKey(key));
    if (!bs) return null;
    const month = shiftMonth(bs, keyName === 'PageUp' ? -1 : 1);
    const length = bsMonthLengths[month.year - FIRST_VIEW_YEAR]?.[month.month];
    if (length === undefined) return null;
    const ad = new BsDate(month.year, month.month, Math.min(bs.date, length)).getAD();
    return formatDayKey(ad.year, ad.month + 1, ad.date);
  } catch {
    return null;
  }
}

/** What a screen reader says of a day cell: "Asoj 16, 2082, Thursday, 2 Oct 2025, today, Dashain …, 1 task". */
export function dayCellLabel(
  key: DayKey,
  language: Language,
  extras: { today: boolean; festivals: string | null; pending: number },
): string {
  const date = dateFromDayKey(key);
  const bs = new BsDate(date);
  const parts = [
    bs.format('MMMM D, YYYY', language),
    bs.format('ddd', language),
    formatAdDate(date),
  ];
  if (extras.today) parts.push(language === 'np' ? 'आज' : 'today');
  if (extras.festivals) parts.push(extras.festivals);
  const pending = pendingText(extras.pending, language);
  if (pending) parts.push(pending);
  return parts.join(', ');
}
