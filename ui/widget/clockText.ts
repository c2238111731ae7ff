import { BsDate, bsLocales, type Language } from '../bs';

/** Devanagari glyphs for 0–9 (U+0966–U+096F). */
export const devanagariDigits: readonly string[] = bsLocales.np.date;

export const nepaliMeridiem = Object.freeze({ AM: 'बिहान', PM: 'बेलुका' });

/** Short weekday names, Sunday first; the calendar's column heads. */
export const weekdayAbbreviations: Readonly<Record<Language, readonly string[]>> = Object.freeze({
  en: bsLocales.en.day.short,
  np: bsLocales.np.day.short,
});

/** The text of a value with every ASCII digit in Devanagari; other characters stay. */
export function toDevanagariDigits(value: number | string): string {
  return String(value).replace(/[0-9]/g, (digit) => devanagariDigits[Number(digit)]);
}

/** Devanagari digits for 'np', the plain text for any other language. */
export function localiseNumber(value: number | string, language: string): string {
  return language === 'np' ? toDevanagariDigits(value) : String(value);
}

export interface ClockTime {
  time: string;
  /** Empty in the 24-hour format. */
  meridiem: string;
}

/** Local time of day as "hh:mm" and its AM/PM word; anything but "24" is the 12-hour form. */
export function formatClockTime(point: Date, timeFormat: string, language: Language): ClockTime {
  const hour = point.getHours();
  const minutes = String(point.getMinutes()).padStart(2, '0');
  const hhmm = (h: number) => localiseNumber(`${String(h).padStart(2, '0')}:${minutes}`, language);
  if (timeFormat === '24') return { time: hhmm(hour), meridiem: '' };
  const half = hour < 12 ? 'AM' : 'PM';
  return {
    time: hhmm(hour % 12 === 0 ? 12 : hour % 12),
    meridiem: language === 'np' ? nepaliMeridiem[half] : half,
  };
}

/** The BS date line of a point's local day, or "—" when the day lies outside the table. */
export function formatBsDateLine(point: Date, language: Language, showWeekday: boolean): string {
  try {
    return new BsDate(point).format(showWeekday ? 'dd, MMMM D, YYYY' : 'MMMM D, YYYY', language);
  } catch (error) {
    console.error('[clock] BS conversion out of supported range:', error);
    return '—';
  }
}

export interface ClockTexts extends ClockTime {
  nepaliDate: string;
}

/** Every text the widget shows for one moment and the current inputs. */
export function clockTexts(
  now: Date,
  language: Language,
  timeFormat: string,
  showWeekday: boolean,
): ClockTexts {
  return {
    ...formatClockTime(now, timeFormat, language),
    nepaliDate: formatBsDateLine(now, language, showWeekday),
  };
}
