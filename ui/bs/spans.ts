import { INIT_ERROR_MESSAGE } from './errors';
import { bsMonthLengths } from './monthLengths';

/** Length of a year or month in days, and the days before it. */
export interface Span {
  readonly days: number;
  readonly before: number;
}

export interface Spans {
  /** Indexed by year − 2000. */
  readonly yearSpans: readonly Span[];
  /** Indexed by year − 2000, then month index; `before` restarts at 0 each year. */
  readonly monthSpans: readonly (readonly Span[])[];
}

/** Days from BS Baisakh 1, 2000 to Chaitra 30, 2090. */
export const totalDays = 33238;

/** Builds the running sums of a month-length table and checks its grand total. */
export function buildSpans(
  table: readonly (readonly number[])[],
  expectedTotal = totalDays,
): Spans {
  const yearSpans: Span[] = [];
  const monthSpans: (readonly Span[])[] = [];
  let yearBefore = 0;
  for (const row of table) {
    const months: Span[] = [];
    let monthBefore = 0;
    for (const days of row) {
      months.push(Object.freeze({ days, before: monthBefore }));
      monthBefore += days;
    }
    monthSpans.push(Object.freeze(months));
    yearSpans.push(Object.freeze({ days: monthBefore, before: yearBefore }));
    yearBefore += monthBefore;
  }
  if (yearBefore !== expectedTotal) throw new Error(INIT_ERROR_MESSAGE);
  return { yearSpans: Object.freeze(yearSpans), monthSpans: Object.freeze(monthSpans) };
}

// Built once at load; a bad table stops the program here.
const spans = buildSpans(bsMonthLengths);
export const yearSpans = spans.yearSpans;
export const monthSpans = spans.monthSpans;
