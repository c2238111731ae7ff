import { FORMAT_ERROR_MESSAGE } from './errors';
import type { YearMonthDate } from './types';

// Optional spaces around one "/", one "-" or a run of spaces.
const SEP = String.raw`\s*(?:[/-]|\s+)\s*`;
const YEAR_FIRST = new RegExp(`([0-9]{4})${SEP}([0-9]{1,2})${SEP}([0-9]{1,2})`);
const DAY_FIRST = new RegExp(`([0-9]{1,2})${SEP}([0-9]{1,2})${SEP}([0-9]{4})`);

/**
 * BS year, month index and day found anywhere in a text, year first or day
 * first. Month and day are not checked: month 13 gives index 12, which
 * rolls over when converted.
 */
export function parseBsText(text: string): YearMonthDate {
  const yearFirst = YEAR_FIRST.exec(text);
  if (yearFirst) {
    const [, year, month, date] = yearFirst;
    return { year: Number(year), month: Number(month) - 1, date: Number(date) };
  }
  const dayFirst = DAY_FIRST.exec(text);
  if (dayFirst) {
    const [, date, month, year] = dayFirst;
    return { year: Number(year), month: Number(month) - 1, date: Number(date) };
  }
  throw new Error(FORMAT_ERROR_MESSAGE);
}
