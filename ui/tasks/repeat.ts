import { bsMonthLengths, convertAdDayToBs, convertBsToAd, RANGE_ERROR_MESSAGE } from '../bs';
import { addDays, formatDayKey, isValidDayKey, type DayKey } from './daykey';

/**
 * How a task repeats. Yearly and monthly series follow the BS calendar: the
 * same BS month and day every BS year, the same BS day every BS month.
 */
export const REPEATS = Object.freeze(['none', 'yearly', 'monthly', 'weekly'] as const);
export type Repeat = (typeof REPEATS)[number];
export type SeriesRepeat = Exclude<Repeat, 'none'>;

/** One occurrence of a repeating task marked done. */
export interface Completion {
  occurrence: DayKey;
  completedAt: string;
}

/**
 * The members a repeating task carries besides the seven of every task. A
 * task that does not repeat has none of them, so its stored form is as before.
 */
export interface SeriesFields {
  repeat?: SeriesRepeat;
  /** The series' first occurrence; its BS day is the one every later occurrence keeps. */
  anchor?: DayKey;
  /** Oldest first. */
  completions?: Completion[];
}

export function repeatOf(task: SeriesFields): Repeat {
  return task.repeat ?? 'none';
}

function isSeriesRepeat(value: unknown): value is SeriesRepeat {
  return value === 'yearly' || value === 'monthly' || value === 'weekly';
}

function readCompletions(value: unknown): Completion[] {
  if (!Array.isArray(value)) return [];
  const completions: Completion[] = [];
  for (const element of value) {
    if (typeof element !== 'object' || element === null) continue;
    const { occurrence, completedAt } = element as Record<string, unknown>;
    if (isValidDayKey(occurrence) && typeof completedAt === 'string') completions.push({ occurrence, completedAt });
  }
  return completions;
}

/**
 * The series members of a stored record, or none for a task that does not
 * repeat (anything but the three series values, as in files written before
 * tasks could repeat). A missing or invalid anchor becomes the end date.
 */
export function normalizeSeries(
  repeat: unknown,
  anchor: unknown,
  completions: unknown,
  endDate: DayKey,
): SeriesFields {
  if (!isSeriesRepeat(repeat)) return {};
  return {
    repeat,
    anchor: readAnchor(anchor, repeat, endDate),
    completions: readCompletions(completions),
  };
}

/**
 * The stored anchor where it can start the series that holds `endDate`, else
 * the end date: one after the end date would move the task there on its next
 * completion, and one a BS series cannot read (outside the BS table) would
 * end a series still inside it.
 */
function readAnchor(anchor: unknown, repeat: SeriesRepeat, endDate: DayKey): DayKey {
  if (!isValidDayKey(anchor) || anchor > endDate) return endDate;
  if (repeat === 'weekly') return anchor;
  try {
    bsOf(anchor);
    return anchor;
  } catch {
    return endDate;
  }
}

function rangeError(): Error {
  return new Error(RANGE_ERROR_MESSAGE);
}

function parts(key: DayKey): [number, number, number] {
  if (!isValidDayKey(key)) throw new RangeError(`invalid day key: ${String(key)}`);
  return [Number(key.slice(0, 4)), Number(key.slice(5, 7)), Number(key.slice(8, 10))];
}

function bsOf(key: DayKey): { year: number; month: number; date: number } {
  const [year, month, date] = parts(key);
  return convertAdDayToBs(year, month - 1, date).bs;
}

/** Day `date` of a BS month, or the month's last day when it is shorter. */
function occurrenceIn(year: number, month: number, date: number): DayKey {
  const length = bsMonthLengths[year - 2000]?.[month];
  if (length === undefined) throw rangeError();
  const { ad } = convertBsToAd(year, month, Math.min(date, length));
  return formatDayKey(ad.year, ad.month + 1, ad.date);
}

function daysBetween(from: DayKey, to: DayKey): number {
  const [fy, fm, fd] = parts(from);
  const [ty, tm, td] = parts(to);
  return Math.round((Date.UTC(ty, tm - 1, td) - Date.UTC(fy, fm - 1, fd)) / 86_400_000);
}

/**
 * The first occurrence after `after` (strictly) of the series that starts
 * at `anchor`. A BS month shorter than the anchor's day holds that
 * occurrence on its last day; the series keeps its own day for the months
 * after. Throws the date engine's range error when that occurrence lies
 * beyond the BS table.
 *
 * @example
 * // Jestha 32, 2081: Jestha 2082 has 31 days, Jestha 2084 has 32 again.
 * nextOccurrence('2024-06-14', 'yearly', '2024-06-14') // '2025-06-14'
 * nextOccurrence('2024-06-14', 'yearly', '2026-06-14') // '2027-06-15'
 */
export function nextOccurrence(anchor: DayKey, repeat: SeriesRepeat, after: DayKey): DayKey {
  parts(after);
  if (after < anchor) {
    parts(anchor);
    return anchor;
  }
  if (repeat === 'weekly') {
    const next = addDays(anchor, (Math.floor(daysBetween(anchor, after) / 7) + 1) * 7);
    // Past the last day a day key holds: the series has no next occurrence.
    if (!isValidDayKey(next)) throw rangeError();
    return next;
  }
  const start = bsOf(anchor);
  const now = bsOf(after);
  if (repeat === 'yearly') {
    const candidate = occurrenceIn(now.year, start.month, start.date);
    return candidate > after ? candidate : occurrenceIn(now.year + 1, start.month, start.date);
  }
  const months = now.year * 12 + now.month;
  const candidate = occurrenceIn(Math.floor(months / 12), months % 12, start.date);
  if (candidate > after) return candidate;
  const next = months + 1;
  return occurrenceIn(Math.floor(next / 12), next % 12, start.date);
}

interface Completable extends SeriesFields {
  endDate: DayKey;
  completed: boolean;
  completedAt: string | null;
  transferCount: number;
}

/**
 * A task marked done on `today` at `at`. One that does not repeat is
 * completed. A repeating one records the occurrence it was due on and moves
 * to the next one after it, or, when it was already overdue, to the first
 * after today; the moves of the occurrence done are not carried over. A
 * series with no occurrence left in the BS table is completed.
 */
export function completeOccurrence<T extends Completable>(task: T, today: DayKey, at: string): T {
  if (!task.repeat || task.completed) return { ...task, completed: true, completedAt: at };
  const completions = [...(task.completions ?? []), { occurrence: task.endDate, completedAt: at }];
  const after = task.endDate < today ? today : task.endDate;
  try {
    const endDate = nextOccurrence(task.anchor ?? task.endDate, task.repeat, after);
    return { ...task, endDate, completions, transferCount: 0 };
  } catch {
    return { ...task, completions, completed: true, completedAt: at };
  }
}

/**
 * A repeating task moved past its current occurrence without recording it
 * done (deleting one occurrence of a series); undefined when the series has
 * no later occurrence, so the task itself goes.
 */
export function skipOccurrence<T extends Completable>(task: T): T | undefined {
  if (!task.repeat) return undefined;
  try {
    const endDate = nextOccurrence(task.anchor ?? task.endDate, task.repeat, task.endDate);
    return { ...task, endDate, transferCount: 0 };
  } catch {
    return undefined;
  }
}

/**
 * The occurrences of an open repeating task after its current one that fall
 * from `from` to `to`, both included; none for any other task.
 */
export function laterOccurrences(task: Completable, from: DayKey, to: DayKey): DayKey[] {
  if (!task.repeat || task.completed) return [];
  const days: DayKey[] = [];
  const dayBefore = addDays(from, -1);
  let after = task.endDate > dayBefore ? task.endDate : dayBefore;
  try {
    for (;;) {
      const day = nextOccurrence(task.anchor ?? task.endDate, task.repeat, after);
      if (day > to) break;
      days.push(day);
      after = day;
    }
  } catch {
    // The series runs past the BS table: no more occurrences to show.
  }
  return days;
}
