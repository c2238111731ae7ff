import { describe, expect, it } from 'vitest';
import { nepalWallClock, wallClock } from './wallClock';
import { inTimeZone } from './testing';

const fields = (iso: string) => {
  const { year, month, date, weekday, hours, minutes } = nepalWallClock(new Date(iso));
  return [year, month + 1, date, weekday, hours, minutes];
};

// [instant, Nepal's year, month (from 1), day, weekday, hour, minute]
const NEPAL_CASES = [
  ['2025-04-13T18:14:59.999Z', 2025, 4, 13, 0, 23, 59],
  ['2025-04-13T18:15:00.000Z', 2025, 4, 14, 1, 0, 0],
  ['2024-12-31T18:15:00.000Z', 2025, 1, 1, 3, 0, 0],
  ['2024-02-28T18:15:00.000Z', 2024, 2, 29, 4, 0, 0],
  // Inside London's skipped hour (30 March) and New York's (9 March): local
  // clocks jump there, Nepal's does not.
  ['2025-03-30T01:30:00.000Z', 2025, 3, 30, 0, 7, 15],
  ['2025-03-29T19:45:00.000Z', 2025, 3, 30, 0, 1, 30],
  ['2025-03-08T20:30:00.000Z', 2025, 3, 9, 0, 2, 15],
  // London's repeated hour in October: two local 01:30s, two Nepal hours.
  ['2025-10-26T00:30:00.000Z', 2025, 10, 26, 0, 6, 15],
  ['2025-10-26T01:30:00.000Z', 2025, 10, 26, 0, 7, 15],
] as const;

describe.each(['UTC', 'America/New_York', 'Pacific/Kiritimati', 'Europe/London', 'Asia/Kathmandu'])(
  "Nepal's wall clock with the computer in %s",
  (zone) => {
    inTimeZone(zone);
    it.each(NEPAL_CASES)('%s', (iso, ...expected) => {
      expect(fields(iso)).toEqual(expected);
    });
  },
);

describe('wallClock', () => {
  inTimeZone('America/New_York');

  it('reads the local zone for "local" and Nepal for "nepal"', () => {
    const eightPm = new Date(2025, 3, 13, 20, 0);
    expect(wallClock(eightPm, 'local')).toMatchObject({ year: 2025, month: 3, date: 13, hours: 20, minutes: 0 });
    expect(wallClock(eightPm, 'nepal')).toMatchObject({ year: 2025, month: 3, date: 14, hours: 5, minutes: 45 });
  });

  it('agrees with the zone database for Asia/Kathmandu', () => {
    const kathmandu = new Intl.DateTimeFormat('en-GB', {
      timeZone: 'Asia/Kathmandu',
      year: 'numeric',
      month: 'numeric',
      day: 'numeric',
      hour: 'numeric',
      minute: 'numeric',
      hourCycle: 'h23',
    });
    for (const iso of ['2025-01-15T12:00:00Z', '2025-07-15T21:20:00Z', '2030-11-02T18:14:00Z']) {
      const parts = Object.fromEntries(kathmandu.formatToParts(new Date(iso)).map((p) => [p.type, Number(p.value)]));
      const wall = nepalWallClock(new Date(iso));
      expect([wall.year, wall.month + 1, wall.date, wall.hours, wall.minutes]).toEqual([
        parts.year,
        parts.month,
        parts.day,
        parts.hour,
        parts.minute,
      ]);
    }
  });
});
