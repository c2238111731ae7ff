export type Language = 'en' | 'np';

/** A calendar date without its weekday; month is an index from 0. */
export interface YearMonthDate {
  year: number;
  month: number;
  date: number;
}

/** A BS or AD date with its weekday (0–6, Sunday 0). */
export interface DateRecord extends YearMonthDate {
  day: number;
}

/** The two sides of one day, as the conversions give them. */
export interface AdBsPair {
  ad: DateRecord;
  bs: DateRecord;
}
