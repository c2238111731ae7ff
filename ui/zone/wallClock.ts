/** Which clock the widget reads: this computer's own zone, or Nepal's. */
export const CLOCK_ZONES = Object.freeze(['local', 'nepal'] as const);
export type ClockZone = (typeof CLOCK_ZONES)[number];

/**
 * Nepal Time is UTC+05:45 all year round (no daylight saving since 1986), so
 * a fixed offset serves and no time-zone data is needed.
 */
export const NEPAL_OFFSET_MINUTES = 5 * 60 + 45;

/** What a wall clock and a wall calendar in one zone show at one instant. */
export interface WallClock {
  year: number;
  /** January 0. */
  month: number;
  /** Day of the month, from 1. */
  date: number;
  /** Sunday 0. */
  weekday: number;
  hours: number;
  minutes: number;
  seconds: number;
  milliseconds: number;
}

/**
 * Nepal's wall clock at `instant`: the UTC fields of the instant moved on by
 * the offset. Nothing here reads the computer's zone, so a clock change there
 * (a skipped or repeated hour) cannot touch it.
 */
export function nepalWallClock(instant: Date): WallClock {
  const shifted = new Date(instant.getTime() + NEPAL_OFFSET_MINUTES * 60_000);
  return {
    year: shifted.getUTCFullYear(),
    month: shifted.getUTCMonth(),
    date: shifted.getUTCDate(),
    weekday: shifted.getUTCDay(),
    hours: shifted.getUTCHours(),
    minutes: shifted.getUTCMinutes(),
    seconds: shifted.getUTCSeconds(),
    milliseconds: shifted.getUTCMilliseconds(),
  };
}

export function localWallClock(instant: Date): WallClock {
  return {
    year: instant.getFullYear(),
    month: instant.getMonth(),
    date: instant.getDate(),
    weekday: instant.getDay(),
    hours: instant.getHours(),
    minutes: instant.getMinutes(),
    seconds: instant.getSeconds(),
    milliseconds: instant.getMilliseconds(),
  };
}

export function wallClock(instant: Date, zone: ClockZone): WallClock {
  return zone === 'nepal' ? nepalWallClock(instant) : localWallClock(instant);
}
