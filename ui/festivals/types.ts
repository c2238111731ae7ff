/** Who has the day off, by the Government of Nepal's yearly list. */
export type HolidayKind = 'national' | 'women' | 'regional' | 'none';

/** A festival or a fixed day of a BS year, on the civil day it is kept. */
export interface FestivalDay {
  id: string;
  /** The AD day in Nepal, "YYYY-MM-DD". */
  day: string;
  holiday: HolidayKind;
}
