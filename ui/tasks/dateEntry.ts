import { bsLocales, localiseDigits, type Language } from '../bs';
import { BS_FORMAT_MESSAGE, BS_MONTH_MESSAGE, BS_YEARS_MESSAGE } from './bsEntry';
import { isValidDayKey, type DayKey } from './daykey';
import type { TasksTexts } from './tasksTexts';

const DEVANAGARI_DIGIT = /[\u0966-\u096f]/g;

/** The text with Devanagari digits written as ASCII. */
export function asciiDigits(text: string): string {
  return text.replace(DEVANAGARI_DIGIT, (digit) => String(digit.charCodeAt(0) - 0x0966));
}

/** The digits a typed date is written in: Devanagari as soon as one is, else the display language's. */
export function digitsOf(text: string, language: Language): Language {
  if (/[\u0966-\u096f]/.test(text)) return 'np';
  return /[0-9]/.test(text) ? 'en' : language;
}

/**
 * The AD day of an entry typed as year-month-day, in either digits; null for
 * anything else. The field shows ISO order so no locale can make 01/02 ambiguous.
 */
export function readAdEntry(text: string): DayKey | null {
  const key = asciiDigits(text.trim());
  return isValidDayKey(key) ? key : null;
}

/** An AD day as the field shows it, in the language's digits. */
export function adEntryText(day: string, language: Language): string {
  return localiseDigits(day, language);
}

/**
 * Whether a BS date being typed is finished enough for the AD field to follow:
 * its last number has at least two digits. "2083-09-3" is a valid day, but
 * most likely the start of "2083-09-30", so the AD field waits for the next key
 * (or for the field to be left).
 */
export function isSettledBsText(text: string): boolean {
  const numbers = asciiDigits(text.trim()).match(/[0-9]+$/);
  return numbers !== null && numbers[0].length >= 2;
}

/** The date engine's message for a BS entry, in the window's language. */
export function bsEntryMessage(message: string, texts: TasksTexts, monthNames: readonly string[]): string {
  if (message === BS_FORMAT_MESSAGE) return texts.bsFormat;
  if (message === BS_YEARS_MESSAGE) return texts.bsYears;
  if (message === BS_MONTH_MESSAGE) return texts.bsMonth;
  const length = /^(\S+) (\d+) has (\d+) days\.$/.exec(message);
  if (length) {
    const index = bsLocales.en.month.long.indexOf(length[1]);
    const month = index >= 0 ? monthNames[index] : length[1];
    return texts.bsMonthLength(month, Number(length[2]), Number(length[3]));
  }
  return message;
}
