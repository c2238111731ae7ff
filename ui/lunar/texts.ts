import { localiseDigits, type Language } from '../bs';
import { wallClock, type ClockZone } from '../zone';
import {
  ADHIK,
  AMAVASYA,
  MASA_NAMES,
  NS_ADHIK_MONTH,
  NS_ERA,
  NS_HALVES,
  NS_MONTH_NAMES,
  PAKSHA_NAMES,
  PURNIMA,
  TITHI_NAMES,
} from './names';
import type { LunarDay } from './types';

// The texts of a lunar day, in English or in Nepali with Devanagari digits.

/** "Shukla Dashami", "Krishna Pratipada", "Purnima", "Amavasya". */
export function tithiName(tithi: number, language: Language): string {
  if (tithi === 15) return PURNIMA[language];
  if (tithi === 30) return AMAVASYA[language];
  const half = tithi > 15 ? 1 : 0;
  return `${PAKSHA_NAMES[language][half]} ${TITHI_NAMES[language][(tithi - 1) % 15]}`;
}

/** "Kartik", "Adhik Shrawan". */
export function masaName(day: Pick<LunarDay, 'masa' | 'adhik'>, language: Language): string {
  const name = MASA_NAMES[language][day.masa - 1];
  return day.adhik ? `${ADHIK[language]} ${name}` : name;
}

/** "NS 1146 Kachhala Thwa 10"; the extra month is Anala. */
export function nsDateText(day: Pick<LunarDay, 'nsYear' | 'nsMonth' | 'nsTithi' | 'adhik'>, language: Language): string {
  const month = day.adhik ? NS_ADHIK_MONTH[language] : NS_MONTH_NAMES[language][day.nsMonth - 1];
  const half = NS_HALVES[language][day.nsTithi > 15 ? 1 : 0];
  const date = ((day.nsTithi - 1) % 15) + 1;
  return localiseDigits(`${NS_ERA[language]} ${day.nsYear} ${month} ${half} ${date}`, language);
}

/** The civil day shown, and the zone of the clock that shows it, to say when a tithi ends. */
export interface LunarLineTime {
  /** "YYYY-MM-DD" of the day the line is about. */
  dayKey: string;
  zone: ClockZone;
}

const NEXT_DAY: Readonly<Record<Language, string>> = Object.freeze({ en: 'next day', np: 'भोलिपल्ट' });
const DAY_BEFORE: Readonly<Record<Language, string>> = Object.freeze({ en: 'day before', np: 'अघिल्लो दिन' });

/**
 * "Krishna Dwadashi until 13:23", "कृष्ण द्वादशी १३:२३ सम्म": the sunrise tithi
 * and its end on the clock the widget shows, 24-hour and to the minute as the
 * patro prints it. An end on another day than the one shown says which.
 */
export function tithiUntil(day: Pick<LunarDay, 'tithi' | 'tithiEnds'>, language: Language, at: LunarLineTime): string {
  // The patro rounds its moments to the nearest minute.
  const ends = wallClock(new Date(Math.round(day.tithiEnds.getTime() / 60_000) * 60_000), at.zone);
  const clock = `${String(ends.hours).padStart(2, '0')}:${String(ends.minutes).padStart(2, '0')}`;
  const [year, month, date] = at.dayKey.split('-').map(Number);
  const offset = Math.round((Date.UTC(ends.year, ends.month, ends.date) - Date.UTC(year, month - 1, date)) / 86_400_000);
  const when =
    offset === 0
      ? clock
      : offset === 1
        ? `${clock} ${NEXT_DAY[language]}`
        : offset === -1
          ? `${clock} ${DAY_BEFORE[language]}`
          : `${clock} ${ends.year}-${String(ends.month + 1).padStart(2, '0')}-${String(ends.date).padStart(2, '0')}`;
  const name = tithiName(day.tithi, language);
  if (language === 'np') {
    const nepaliWhen = offset === 1 || offset === -1 ? `${when.slice(clock.length + 1)} ${clock}` : when;
    return localiseDigits(`${name} ${nepaliWhen} सम्म`, language);
  }
  return `${name} until ${when}`;
}

/**
 * The footer's and the date tooltip's line: "Shukla Dashami · NS 1146 Kachhala
 * Thwa 10", or with `at`, "Shukla Dashami until 13:23 · NS …".
 */
export function lunarLine(day: LunarDay, language: Language, at?: LunarLineTime): string {
  const tithi = at ? tithiUntil(day, language, at) : tithiName(day.tithi, language);
  return `${tithi} · ${nsDateText(day, language)}`;
}

const SKIPPED: Readonly<Record<Language, string>> = Object.freeze({ en: 'skipped', np: 'क्षय' });

/** A day cell's hover title: "Kartik Shukla Dashami", and a skipped tithi after it. */
export function lunarTitle(day: LunarDay, language: Language): string {
  const title = `${masaName(day, language)} ${tithiName(day.tithi, language)}`;
  if (day.skippedTithi === null) return title;
  return `${title}; ${tithiName(day.skippedTithi, language)} ${SKIPPED[language]}`;
}

export type TithiMark = { kind: 'purnima' } | { kind: 'amavasya' } | { kind: 'day'; text: string };

/** A cell's small mark: the tithi's number in its half, Purnima and Amavasya as moons. */
export function tithiMark(tithi: number, language: Language): TithiMark {
  if (tithi === 15) return { kind: 'purnima' };
  if (tithi === 30) return { kind: 'amavasya' };
  return { kind: 'day', text: localiseDigits(String(((tithi - 1) % 15) + 1), language) };
}
