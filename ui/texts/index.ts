export { LanguageContext, useLanguage, langTag, useDocumentLanguage, numberText } from './language';
export type { TextTable } from './table';
export { textsOf } from './table';
