/** First BS year of the table. */
export const FIRST_BS_YEAR = 2000;

/** Day 0 is AD 1943-04-13; day 1 is BS Baisakh 1, 2000. */
export const EPOCH_UTC_MS = Date.UTC(1943, 3, 13);

export const MS_PER_DAY = 86_400_000;
