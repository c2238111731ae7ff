/**
 * A local calendar day as "YYYY-MM-DD". Valid keys (years 1000–9999) are all
 * ten characters long, so they compare as plain text in calendar order.
 */
export type DayKey = string;

const DAY_KEY_FORM = /^([0-9]{4})-([0-9]{2})-([0-9]{2})$/;

function isLeapYear(year: number): boolean {
  return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
}

function daysInMonth(year: number, month: number): number {
  if (month === 2) return isLeapYear(year) ? 29 : 28;
  return month === 4 || month === 6 || month === 9 || month === 11 ? 30 : 31;
}

/** The key of a calendar date; month from 1. */
export function formatDayKey(year: number, month: number, day: number): DayKey {
  return `${year}-${String(month).padStart(2, '0')}-${String(day).padStart(2, '0')}`;
}

/** The key of the local calendar date of `date`. */
export function dayKeyFromDate(date: Date): DayKey {
  if (Number.isNaN(date.getTime())) throw new RangeError('invalid date');
  return formatDayKey(date.getFullYear(), date.getMonth() + 1, date.getDate());
}

export function todayDayKey(): DayKey {
  return dayKeyFromDate(new Date());
}

export function isValidDayKey(value: unknown): value is DayKey {
  if (typeof value !== 'string') return false;
  const match = DAY_KEY_FORM.exec(value);
  if (!match) return false;
  const year = Number(match[1]);
  const month = Number(match[2]);
  const day = Number(match[3]);
  if (year < 1000 || month < 1 || month > 12) return false;
  return day >= 1 && day <= daysInMonth(year, month);
}

function parseDayKey(key: DayKey): [number, number, number] {
  if (!isValidDayKey(key)) throw new RangeError(`invalid day key: ${String(key)}`);
  return [Number(key.slice(0, 4)), Number(key.slice(5, 7)), Number(key.slice(8, 10))];
}

/**
 * The key `days` calendar days after `key` (before it when negative). Counted
 * on the UTC calendar, which has the same days as the local one but no
 * daylight-saving gaps.
 */
export function addDays(key: DayKey, days: number): DayKey {
  if (!Number.isInteger(days)) throw new RangeError(`not a whole number of days: ${days}`);
  const [year, month, day] = parseDayKey(key);
  const date = new Date(0);
  // setUTCFullYear, unlike Date.UTC, does not move years 0–99 to the 1900s.
  date.setUTCFullYear(year, month - 1, day + days);
  if (Number.isNaN(date.getTime())) throw new RangeError('date out of range');
  return formatDayKey(date.getUTCFullYear(), date.getUTCMonth() + 1, date.getUTCDate());
}

/** Local 00:00 of the day (or the first moment of it where midnight is skipped). */
export function dateFromDayKey(key: DayKey): Date {
  const [year, month, day] = parseDayKey(key);
  return new Date(year, month - 1, day);
}
