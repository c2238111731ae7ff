import { BsDate } from '../bs';
import { dateFromDayKey, type DayKey } from './daykey';

const AD_DATE = new Intl.DateTimeFormat('en-GB', { weekday: 'short', day: 'numeric', month: 'short', year: 'numeric' });
const TIMESTAMP = new Intl.DateTimeFormat('en-GB', {
  day: 'numeric',
  month: 'short',
  year: 'numeric',
  hour: '2-digit',
  minute: '2-digit',
});

/** @example adDateText('2024-05-10') // 'Fri, 10 May 2024' */
export function adDateText(key: DayKey): string {
  try {
    return AD_DATE.format(dateFromDayKey(key));
  } catch {
    // Only a day past 9999-12-31 (a move target) gets here.
    return '—';
  }
}

/** The BS date of a day, or empty when the day lies outside the BS tables. */
export function bsDateText(key: DayKey): string {
  try {
    return new BsDate(dateFromDayKey(key)).format('MMMM D, YYYY', 'en');
  } catch {
    return '';
  }
}

/** A stored timestamp in local time; empty when there is none or it does not parse. */
export function timestampText(value: string | null | undefined): string {
  if (typeof value !== 'string' || value === '') return '';
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? '' : TIMESTAMP.format(date);
}

/** @example timesText(2) // '2 times' */
export function timesText(count: number): string {
  return `${count} ${count === 1 ? 'time' : 'times'}`;
}

