import { BsDate, RANGE_ERROR_MESSAGE, bsMonthLengths, localiseDigits, type Language } from '../bs';

// A BS month on screen: the month's place in the table, moving between
// months, and its six-week grid of days. Shared by every BS month view.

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

/** A local calendar day, "YYYY-MM-DD" (the tasks' day key). */
export type AdDayKey = string;

export type CalendarCell = { kind: 'blank' } | { kind: 'day'; day: number; key: AdDayKey };

export type MonthGrid = { ok: true; cells: CalendarCell[] } | { ok: false; cells: []; error: string };

export const GRID_CELL_COUNT = 42;
export const GRID_ERROR_TEXT = 'This month is outside the supported range.';
/** Column of Saturday, the rest day; column 0 is Sunday. */
export const REST_COLUMN = 6;

function adKeyOf(date: BsDate): AdDayKey {
  const { year, month, date: day } = date.getAD();
  return `${year}-${String(month + 1).padStart(2, '0')}-${String(day).padStart(2, '0')}`;
}

/** Always six weeks, so a view keeps its height from month to month. */
export function buildMonthGrid({ year, month }: ViewedMonth): MonthGrid {
  try {
    const length = bsMonthLengths[year - FIRST_VIEW_YEAR]?.[month];
    if (length === undefined) throw new Error(RANGE_ERROR_MESSAGE);
    const leading = new BsDate(year, month, 1).getDay();
    const cells: CalendarCell[] = Array.from({ length: leading }, () => ({ kind: 'blank' }));
    for (let day = 1; day <= length; day += 1) {
      cells.push({ kind: 'day', day, key: adKeyOf(new BsDate(year, month, day)) });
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

const AD_MONTHS: Readonly<Record<Language, readonly string[]>> = Object.freeze({
  en: ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'],
  np: ['जनवरी', 'फेब्रुअरी', 'मार्च', 'अप्रिल', 'मे', 'जुन', 'जुलाई', 'अगस्ट', 'सेप्टेम्बर', 'अक्टोबर', 'नोभेम्बर', 'डिसेम्बर'],
});

/** The AD months a BS month spans: "Dec 2026 – Jan 2027", "Apr – May 2025"; "" outside the table. */
export function adMonthSpan({ year, month }: ViewedMonth, language: Language): string {
  try {
    const length = bsMonthLengths[year - FIRST_VIEW_YEAR]?.[month];
    if (length === undefined) return '';
    const first = new BsDate(year, month, 1).getAD();
    const last = new BsDate(year, month, length).getAD();
    const names = AD_MONTHS[language];
    const text =
      first.year === last.year
        ? `${names[first.month]} – ${names[last.month]} ${last.year}`
        : `${names[first.month]} ${first.year} – ${names[last.month]} ${last.year}`;
    return localiseDigits(text, language);
  } catch {
    return '';
  }
}
