import { createContext } from 'preact';
import { useContext, useEffect } from 'preact/hooks';
import { localiseDigits, type Language } from '../bs';

/** The display language of a window's texts; English unless a window says otherwise. */
export const LanguageContext = createContext<Language>('en');

export function useLanguage(): Language {
  return useContext(LanguageContext);
}

/** The BCP 47 tag of a display language: the engine says 'np', the page must say 'ne'. */
export function langTag(language: Language): 'en' | 'ne' {
  return language === 'np' ? 'ne' : 'en';
}

/** Keeps the page's own `lang` on the display language, so a screen reader picks the right voice. */
export function useDocumentLanguage(language: Language): void {
  useEffect(() => {
    document.documentElement.lang = langTag(language);
  }, [language]);
}

/** A number in the language's digits. */
export function numberText(count: number, language: Language): string {
  return localiseDigits(String(count), language);
}
