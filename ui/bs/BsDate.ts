import { convertAdToBs } from './convertAdToBs';
import { convertBsToAd } from './convertBsToAd';
import { CONSTRUCTOR_ERROR_MESSAGE } from './errors';
import { formatBs } from './formatBs';
import { parseBsText } from './parseBsText';
import type { DateRecord, Language } from './types';

/**
 * A BS date from Baisakh 1, 2000 to Chaitra 30, 2090, with its weekday and
 * the local midnight that starts the matching AD day. The time of day is
 * always dropped, so values compare by day.
 */
export class BsDate {
  /** Default language of `format` and `toString`. */
  static language: Language = 'en';

  private year = 0;
  private monthIndex = 0;
  private date = 1;
  private day = 0;
  private adDate = new Date(Number.NaN);

  /** Today. */
  constructor();
  /** The local calendar date of a point in time given in ms since the epoch (never a year). */
  constructor(epochMs: number);
  /** The BS date read from a text by `parseBsText`. */
  constructor(text: string);
  /** The local calendar date of a point in time. */
  constructor(point: Date);
  /** BS year, month index and day of the month (1 when missing). */
  constructor(year: number, monthIndex: number, date?: number);
  constructor(...args: unknown[]) {
    if (args.length === 0) {
      this.convertToBS(new Date());
    } else if (args.length === 1) {
      const [arg] = args;
      if (typeof arg === 'number') {
        this.convertToBS(new Date(arg));
      } else if (typeof arg === 'string') {
        const { year, month, date } = parseBsText(arg);
        this.setDayYearMonth(year, month, date);
        this.convertToAD();
      } else if (arg instanceof Date) {
        this.convertToBS(arg);
      } else {
        throw new Error(CONSTRUCTOR_ERROR_MESSAGE);
      }
    } else if (args.length <= 3 && args.every((arg) => typeof arg === 'number')) {
      const [year, month, date] = args as number[];
      this.setDayYearMonth(year, month, date);
      this.convertToAD();
    } else {
      throw new Error(CONSTRUCTOR_ERROR_MESSAGE);
    }
  }

  static parse(text: string): BsDate {
    const { year, month, date } = parseBsText(text);
    return new BsDate(year, month, date);
  }

  static now(): BsDate {
    return new BsDate();
  }

  static fromAD(point: Date): BsDate {
    return new BsDate(point);
  }

  getYear(): number {
    return this.year;
  }

  getMonth(): number {
    return this.monthIndex;
  }

  getDate(): number {
    return this.date;
  }

  getDay(): number {
    return this.day;
  }

  /** Local midnight of the matching AD day (a copy). */
  toAdDate(): Date {
    return new Date(this.adDate.getTime());
  }

  getBS(): DateRecord {
    return { year: this.year, month: this.monthIndex, date: this.date, day: this.day };
  }

  getAD(): DateRecord {
    const ad = this.adDate;
    return { year: ad.getFullYear(), month: ad.getMonth(), date: ad.getDate(), day: ad.getDay() };
  }

  getDateObject(): { BS: DateRecord; AD: DateRecord } {
    return { BS: this.getBS(), AD: this.getAD() };
  }

  setYear(year: number): void {
    this.change('year', year);
  }

  setMonth(monthIndex: number): void {
    this.change('monthIndex', monthIndex);
  }

  setDate(date: number): void {
    this.change('date', date);
  }

  format(pattern: string, language: Language = BsDate.language): string {
    return formatBs(this.getBS(), pattern, language);
  }

  toString(): string {
    return this.format('ddd DD, MMMM YYYY');
  }

  valueOf(): number {
    return this.adDate.getTime();
  }

  // On failure the old value goes back, so a failed change leaves the value as it was.
  private change(field: 'year' | 'monthIndex' | 'date', value: number): void {
    const old = this[field];
    this[field] = value;
    try {
      this.convertToAD();
    } catch (error) {
      this[field] = old;
      throw error;
    }
  }

  private setDayYearMonth(year: number, month = 0, date = 1, day = 0): void {
    this.year = year;
    this.monthIndex = month;
    this.date = date;
    this.day = day;
  }

  private convertToBS(point: Date): void {
    const { ad, bs } = convertAdToBs(point);
    this.setADBS(ad, bs);
  }

  private convertToAD(): void {
    const { ad, bs } = convertBsToAd(this.year, this.monthIndex, this.date);
    this.setADBS(ad, bs);
  }

  private setADBS(ad: DateRecord, bs: DateRecord): void {
    this.setDayYearMonth(bs.year, bs.month, bs.date, bs.day);
    this.adDate = new Date(ad.year, ad.month, ad.date);
  }
}
