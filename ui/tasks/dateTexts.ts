import { BsDate, localiseDigits, type Language } from '../bs';
import { dateFromDayKey, type DayKey } from './daykey';
import { tasksTexts } from './tasksTexts';

const AD_DATE = new Intl.DateTimeFormat('en-GB', { weekday: 'short', day: 'numeric', month: 'short', year: 'numeric' });
const TIMESTAMP = new Intl.DateTimeFormat('en-GB', {
  day: 'numeric',
  month: 'short',
  year: 'numeric',
  hour: '2-digit',
  minute: '2-digit',
});

/** A day in Nepali words and digits, as the tables name them: the platform's locale data may lack Nepali. */
function nepaliDay(date: Date, withWeekday: boolean): string {
  const texts = tasksTexts('np');
  const day = localiseDigits(`${date.getDate()} `, 'np') + texts.adMonths[date.getMonth()];
  const text = `${day} ${localiseDigits(String(date.getFullYear()), 'np')}`;
  return withWeekday ? `${texts.adWeekdays[date.getDay()]}, ${text}` : text;
}

/** @example adDateText('2024-05-10') // 'Fri, 10 May 2024' */
export function adDateText(key: DayKey, language: Language = 'en'): string {
  try {
    const date = dateFromDayKey(key);
    if (Number.isNaN(date.getTime())) throw new RangeError(key);
    return language === 'np' ? nepaliDay(date, true) : AD_DATE.format(date);
  } catch {
    // Only a day past 9999-12-31 (a move target) gets here.
    return '—';
  }
}

/** The BS date of a day, or empty when the day lies outside the BS tables. */
export function bsDateText(key: DayKey, language: Language = 'en'): string {
  try {
    return new BsDate(dateFromDayKey(key)).format('MMMM D, YYYY', language);
  } catch {
    return '';
  }
}

/** A stored timestamp in local time; empty when there is none or it does not parse. */
export function timestampText(value: string | null | undefined, language: Language = 'en'): string {
  if (typeof value !== 'string' || value === '') return '';
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) return '';
  if (language !== 'np') return TIMESTAMP.format(date);
  const clock = `${String(date.getHours()).padStart(2, '0')}:${String(date.getMinutes()).padStart(2, '0')}`;
  return `${nepaliDay(date, false)}, ${localiseDigits(clock, 'np')}`;
}

/** @example timesText(2) // '2 times' */
export function timesText(count: number, language: Language = 'en'): string {
  return tasksTexts(language).times(count);
}
