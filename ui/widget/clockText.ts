import { bsLocales, convertAdDayToBs, formatBs, type Language } from '../bs';
import { wallClock, type ClockZone } from '../zone';

/** Devanagari glyphs for 0–9 (U+0966–U+096F). */
export const devanagariDigits: readonly string[] = bsLocales.np.date;

export const nepaliMeridiem = Object.freeze({ AM: 'बिहान', PM: 'बेलुका' });

/** Short weekday names, Sunday first; the calendar's column heads. */
export const weekdayAbbreviations: Readonly<Record<Language, readonly string[]>> = Object.freeze({
  en: bsLocales.en.day.short,
  np: bsLocales.np.day.short,
});

/** Full weekday names, Sunday first: the calendar's column heads for a screen reader. */
export const weekdayNames: Readonly<Record<Language, readonly string[]>> = Object.freeze({
  en: bsLocales.en.day.long,
  np: bsLocales.np.day.long,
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

/** Time of day in the zone as "hh:mm" and its AM/PM word; anything but "24" is the 12-hour form. */
export function formatClockTime(
  point: Date,
  timeFormat: string,
  language: Language,
  zone: ClockZone = 'local',
): ClockTime {
  const { hours: hour, minutes: minute } = wallClock(point, zone);
  const minutes = String(minute).padStart(2, '0');
  const hhmm = (h: number) => localiseNumber(`${String(h).padStart(2, '0')}:${minutes}`, language);
  if (timeFormat === '24') return { time: hhmm(hour), meridiem: '' };
  const half = hour < 12 ? 'AM' : 'PM';
  return {
    time: hhmm(hour % 12 === 0 ? 12 : hour % 12),
    meridiem: language === 'np' ? nepaliMeridiem[half] : half,
  };
}

/** The BS date line of a point's day in the zone, or "—" when the day lies outside the table. */
export function formatBsDateLine(
  point: Date,
  language: Language,
  showWeekday: boolean,
  zone: ClockZone = 'local',
): string {
  try {
    const { year, month, date } = wallClock(point, zone);
    const { bs } = convertAdDayToBs(year, month, date);
    return formatBs(bs, showWeekday ? 'dd, MMMM D, YYYY' : 'MMMM D, YYYY', language);
  } catch (error) {
    console.error('[clock] BS conversion out of supported range:', error);
    return '—';
  }
}

export interface ClockTexts extends ClockTime {
  nepaliDate: string;
  /** Beside the time when it is not this computer's own; empty otherwise. */
  zoneTag: string;
}

/** The tag's tooltip; English in both displays, like the widget's other tooltips. */
export const NEPAL_ZONE_TITLE = "Nepal time (UTC+05:45): the date and time in Nepal, whatever this computer's time zone";

/** "NPT" ("नेपाल" in the Nepali display) in Nepal time, nothing in local time. */
export function zoneTag(zone: ClockZone, language: Language): string {
  if (zone !== 'nepal') return '';
  return language === 'np' ? 'नेपाल' : 'NPT';
}

/** Every text the widget shows for one moment and the current inputs. */
export function clockTexts(
  now: Date,
  language: Language,
  timeFormat: string,
  showWeekday: boolean,
  zone: ClockZone = 'local',
): ClockTexts {
  return {
    ...formatClockTime(now, timeFormat, language, zone),
    nepaliDate: formatBsDateLine(now, language, showWeekday, zone),
    zoneTag: zoneTag(zone, language),
  };
}
