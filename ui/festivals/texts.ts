import { localiseDigits, type Language } from '../bs';
import { festivalName } from './names';
import type { FestivalDay, HolidayKind } from './types';

// What the calendar says of a day's festivals. No DOM here.

const HOLIDAY_WORDS: Readonly<Record<Exclude<HolidayKind, 'none'>, Readonly<Record<Language, string>>>> = Object.freeze({
  national: { en: 'public holiday', np: 'सार्वजनिक बिदा' },
  women: { en: 'holiday for women', np: 'महिलाका लागि बिदा' },
  regional: { en: 'holiday in some places', np: 'केही ठाउँमा बिदा' },
});

/** "public holiday", "holiday for women" …; null for a working day. */
export function holidayText(kind: HolidayKind, language: Language): string | null {
  return kind === 'none' ? null : HOLIDAY_WORDS[kind][language];
}

/** Whether the day is red in the calendar: a public holiday for everyone. */
export function isNationalHoliday(days: readonly FestivalDay[]): boolean {
  return days.some((day) => day.holiday === 'national');
}

/** The day's holiday that reaches the most people: national, then women, then regional. */
function widestHoliday(days: readonly FestivalDay[]): HolidayKind {
  for (const kind of ['national', 'women', 'regional'] as const) if (days.some((day) => day.holiday === kind)) return kind;
  return 'none';
}

/** "Dashain (Vijaya Dashami), Kojagrat Purnima · public holiday"; null for a day with none. */
export function festivalLine(days: readonly FestivalDay[], language: Language): string | null {
  if (days.length === 0) return null;
  const names = days.map((day) => festivalName(day.id, language)).join(language === 'np' ? ', ' : ', ');
  const holiday = holidayText(widestHoliday(days), language);
  return holiday ? `${names} · ${holiday}` : names;
}

/** Each festival's name on a line of its own, for a day cell's title. */
export function festivalTitle(days: readonly FestivalDay[], language: Language): string | null {
  if (days.length === 0) return null;
  return days.map((day) => festivalName(day.id, language)).join('\n');
}

/** "Tihar (Laxmi Puja) in 12 days", "… tomorrow"; Nepali "तिहार (लक्ष्मी पूजा) १२ दिनपछि", "… भोलि". */
export function nextFestivalText(id: string, daysAway: number, language: Language): string {
  const name = festivalName(id, language);
  if (language === 'np') return localiseDigits(daysAway === 1 ? `${name} भोलि` : `${name} ${daysAway} दिनपछि`, 'np');
  return daysAway === 1 ? `${name} tomorrow` : `${name} in ${daysAway} days`;
}

/** Said wherever holidays are shown: the program reckons them; the government's list decides. */
export const HOLIDAY_SOURCE_NOTE: Readonly<Record<Language, string>> = Object.freeze({
  en: 'Holidays as the Government of Nepal usually lists them; it publishes the official list each year.',
  np: 'नेपाल सरकारले प्रायः तोक्ने बिदाहरू; आधिकारिक सूची सरकारले हरेक वर्ष प्रकाशित गर्छ।',
});
