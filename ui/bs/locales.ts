import type { Language } from './types';

export interface BsLocale {
  /** Weekday names, Sunday first. */
  readonly day: { readonly short: readonly string[]; readonly long: readonly string[] };
  /** Month names, Baisakh first. */
  readonly month: { readonly short: readonly string[]; readonly long: readonly string[] };
  /** Digit glyphs for 0–9. */
  readonly date: readonly string[];
}

export const bsLocales: Readonly<Record<Language, BsLocale>> = Object.freeze({
  en: Object.freeze({
    day: Object.freeze({
      short: Object.freeze(['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat']),
      long: Object.freeze([
        'Sunday',
        'Monday',
        'Tuesday',
        'Wednesday',
        'Thursday',
        'Friday',
        'Saturday',
      ]),
    }),
    month: Object.freeze({
      short: Object.freeze([
        'Bai', 'Jes', 'Asa', 'Shr', 'Bhd', 'Asw', 'Kar', 'Man', 'Pou', 'Mag', 'Fal', 'Cha',
      ]),
      long: Object.freeze([
        'Baisakh', 'Jestha', 'Asar', 'Shrawan', 'Bhadra', 'Aswin',
        'Kartik', 'Mangsir', 'Poush', 'Magh', 'Falgun', 'Chaitra',
      ]),
    }),
    date: Object.freeze(['0', '1', '2', '3', '4', '5', '6', '7', '8', '9']),
  }),
  np: Object.freeze({
    day: Object.freeze({
      short: Object.freeze(['आइत', 'सोम', 'मंगल', 'बुध', 'बिहि', 'शुक्र', 'शनि']),
      long: Object.freeze([
        'आइतबार',
        'सोमबार',
        'मंगलबार',
        'बुधबार',
        'बिहिबार',
        'शुक्रबार',
        'शनिबार',
      ]),
    }),
    month: Object.freeze({
      short: Object.freeze(['बै', 'जे', 'अ', 'श्रा', 'भा', 'आ', 'का', 'मं', 'पौ', 'मा', 'फा', 'चै']),
      long: Object.freeze([
        'बैशाख', 'जेठ', 'असार', 'श्रावण', 'भाद्र', 'आश्विन',
        'कार्तिक', 'मंसिर', 'पौष', 'माघ', 'फाल्गुण', 'चैत्र',
      ]),
    }),
    date: Object.freeze(['०', '१', '२', '३', '४', '५', '६', '७', '८', '९']),
  }),
});

/** The locale of a language; anything but 'en' and 'np' fails. */
export function localeOf(language: Language): BsLocale {
  if (!Object.hasOwn(bsLocales, language)) {
    throw new RangeError(`Unsupported language: ${String(language)}`);
  }
  return bsLocales[language];
}
