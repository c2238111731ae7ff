import type { Language } from '../bs';

/**
 * A window's texts in both languages. Both rows have the same members (the
 * type says so), so a text missing in Nepali is a build error, not an
 * English word in a Nepali window.
 */
export type TextTable<T> = Readonly<Record<Language, T>>;

export function textsOf<T>(table: TextTable<T>, language: Language): T {
  return table[language];
}
