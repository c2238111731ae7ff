import { BsDate, RANGE_ERROR_MESSAGE, bsMonthLengths, convertAdDayToBs, type Language } from '../bs';
import {
  TaskStatus,
  classifyTask,
  dateFromDayKey,
  dayKeyFromDate,
  formatDayKey,
  type DayKey,
  type Task,
} from '../tasks';
import { wallClock, type ClockZone } from '../zone';
import { localiseNumber } from './clockText';

// Month arithmetic, grid, marks and footer of the calendar panel. No DOM here.

export interface ViewedMonth {
  year: number;
  /** 0 = Baisakh … 11 = Chaitra. */
  month: number;
}

export const FIRST_VIEW_YEAR = 2000;
export const LAST_VIEW_YEAR = FIRST_VIEW_YEAR + bsMonthLengths.length - 1;

export function shiftMonth({ year, month }: ViewedMonth, months: number): ViewedMonth {
  const t = year * 12 + month + months;
  return { year: Math.floor(t / 12), month: ((t % 12) + 12) % 12 };
}

export function canShowPrevious({ year, month }: ViewedMonth): boolean {
  return year > FIRST_VIEW_YEAR || month > 0;
}

export function canShowNext({ year, month }: ViewedMonth): boolean {
  return year < LAST_VIEW_YEAR || month < 11;
}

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

export type CalendarCell = { kind: 'blank' } | { kind: 'day'; day: number; key: DayKey };

export type MonthGrid = { ok: true; cells: CalendarCell[] } | { ok: false; cells: []; error: string };

export const GRID_CELL_COUNT = 42;
export const GRID_ERROR_TEXT = 'This month is outside the supported range.';
/** Column of Saturday, the rest day; column 0 is Sunday. */
export const REST_COLUMN = 6;

/** Always six weeks, so the panel keeps its height from month to month. */
export function buildMonthGrid({ year, month }: ViewedMonth): MonthGrid {
  try {
    const length = bsMonthLengths[year - FIRST_VIEW_YEAR]?.[month];
    if (length === undefined) throw new Error(RANGE_ERROR_MESSAGE);
    const leading = new BsDate(year, month, 1).getDay();
    const cells: CalendarCell[] = Array.from({ length: leading }, () => ({ kind: 'blank' }));
    for (let day = 1; day <= length; day += 1) {
      cells.push({ kind: 'day', day, key: dayKeyFromDate(new BsDate(year, month, day).toAdDate()) });
    }
    while (cells.length < GRID_CELL_COUNT) cells.push({ kind: 'blank' });
    return { ok: true, cells };
  } catch (error) {
    console.error('[calendar] could not build the month grid:', error);
    return { ok: false, cells: [], error: GRID_ERROR_TEXT };
  }
}

export function monthTitle({ year, month }: ViewedMonth, language: Language): string {
  try {
    return new BsDate(year, month, 1).format('MMMM YYYY', language);
  } catch {
    return '—';
  }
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
