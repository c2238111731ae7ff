import { localeOf } from './locales';
import type { Language } from './types';

/** ASCII digits of a text written in the language's digit glyphs. */
export function localiseDigits(text: string, language: Language): string {
  const digits = localeOf(language).date;
  return text.replace(/[0-9]/g, (digit) => digits[Number(digit)]);
}
