import { describe, expect, it } from 'vitest';
import { initialViewedMonth, todayKeyIn } from './calendar';
import { clockTexts } from './clockText';
import { inTimeZone } from '../zone/testing';

const nepalTexts = (iso: string) => {
  const now = new Date(iso);
  const twelve = clockTexts(now, 'en', '12', false, 'nepal');
  const twentyFour = clockTexts(now, 'en', '24', true, 'nepal');
  return [twelve.nepaliDate, `${twelve.time} ${twelve.meridiem}`, twentyFour.time, twentyFour.nepaliDate];
};

// Nepal's side of instants around Nepal's midnight and around the computer's
// midnight in far zones; whatever the computer's zone, these never change.
// [instant, date line, 12-hour, 24-hour, date line with the weekday]
const NEPAL_TEXTS = [
  // Nepal's midnight into BS 2082.
  ['2025-04-13T18:14:00Z', 'Chaitra 31, 2081', '11:59 PM', '23:59', 'Sun, Chaitra 31, 2081'],
  ['2025-04-13T18:15:00Z', 'Baisakh 1, 2082', '12:00 AM', '00:00', 'Mon, Baisakh 1, 2082'],
  ['2025-04-14T06:14:00Z', 'Baisakh 1, 2082', '11:59 AM', '11:59', 'Mon, Baisakh 1, 2082'],
  ['2025-04-14T06:15:00Z', 'Baisakh 1, 2082', '12:00 PM', '12:00', 'Mon, Baisakh 1, 2082'],
  // New York's midnight (EDT) on either side.
  ['2025-04-14T03:59:00Z', 'Baisakh 1, 2082', '09:44 AM', '09:44', 'Mon, Baisakh 1, 2082'],
  ['2025-04-14T04:00:00Z', 'Baisakh 1, 2082', '09:45 AM', '09:45', 'Mon, Baisakh 1, 2082'],
  // Kiritimati's midnight (UTC+14), when Nepal is still on the day before.
  ['2025-04-13T09:59:00Z', 'Chaitra 31, 2081', '03:44 PM', '15:44', 'Sun, Chaitra 31, 2081'],
  ['2025-04-13T10:00:00Z', 'Chaitra 31, 2081', '03:45 PM', '15:45', 'Sun, Chaitra 31, 2081'],
  // London: midnight GMT, the spring change at 01:00 UTC, midnight BST.
  ['2025-03-29T23:59:00Z', 'Chaitra 17, 2081', '05:44 AM', '05:44', 'Sun, Chaitra 17, 2081'],
  ['2025-03-30T00:59:00Z', 'Chaitra 17, 2081', '06:44 AM', '06:44', 'Sun, Chaitra 17, 2081'],
  ['2025-03-30T01:00:00Z', 'Chaitra 17, 2081', '06:45 AM', '06:45', 'Sun, Chaitra 17, 2081'],
  ['2025-03-30T23:00:00Z', 'Chaitra 18, 2081', '04:45 AM', '04:45', 'Mon, Chaitra 18, 2081'],
  // Nepal's 01:30 on the day London skips its 01:00–02:00.
  ['2025-03-29T19:45:00Z', 'Chaitra 17, 2081', '01:30 AM', '01:30', 'Sun, Chaitra 17, 2081'],
] as const;

// The computer's own day at its midnight, against Nepal's.
// [zone, instant, local date line, local 24-hour, local day, Nepal's date line, Nepal's day]
const LOCAL_MIDNIGHTS = [
  ['America/New_York', '2025-04-14T03:59:00Z', 'Chaitra 31, 2081', '23:59', '2025-04-13', 'Baisakh 1, 2082', '2025-04-14'],
  ['America/New_York', '2025-04-14T04:00:00Z', 'Baisakh 1, 2082', '00:00', '2025-04-14', 'Baisakh 1, 2082', '2025-04-14'],
  ['America/New_York', '2025-04-14T00:00:00Z', 'Chaitra 31, 2081', '20:00', '2025-04-13', 'Baisakh 1, 2082', '2025-04-14'],
  ['Pacific/Kiritimati', '2025-04-13T09:59:00Z', 'Chaitra 31, 2081', '23:59', '2025-04-13', 'Chaitra 31, 2081', '2025-04-13'],
  ['Pacific/Kiritimati', '2025-04-13T10:00:00Z', 'Baisakh 1, 2082', '00:00', '2025-04-14', 'Chaitra 31, 2081', '2025-04-13'],
  ['Europe/London', '2025-03-29T23:59:00Z', 'Chaitra 16, 2081', '23:59', '2025-03-29', 'Chaitra 17, 2081', '2025-03-30'],
  ['Europe/London', '2025-03-30T00:59:00Z', 'Chaitra 17, 2081', '00:59', '2025-03-30', 'Chaitra 17, 2081', '2025-03-30'],
  ['Europe/London', '2025-03-30T01:00:00Z', 'Chaitra 17, 2081', '02:00', '2025-03-30', 'Chaitra 17, 2081', '2025-03-30'],
  ['Europe/London', '2025-03-30T22:59:00Z', 'Chaitra 17, 2081', '23:59', '2025-03-30', 'Chaitra 18, 2081', '2025-03-31'],
  ['Europe/London', '2025-03-30T23:00:00Z', 'Chaitra 18, 2081', '00:00', '2025-03-31', 'Chaitra 18, 2081', '2025-03-31'],
] as const;

describe.each(['America/New_York', 'Pacific/Kiritimati', 'Europe/London'])('Nepal time with the computer in %s', (zone) => {
  inTimeZone(zone);

  it.each(NEPAL_TEXTS)('%s: %s, %s', (iso, line, twelve, twentyFour, withWeekday) => {
    expect(nepalTexts(iso)).toEqual([line, twelve, twentyFour, withWeekday]);
  });

  it.each(LOCAL_MIDNIGHTS.filter(([z]) => z === zone))(
    'at %s %s local time reads %s %s, Nepal time %s',
    (_zone, iso, localLine, localTime, localDay, nepalLine, nepalDay) => {
      const now = new Date(iso);
      const local = clockTexts(now, 'en', '24', false, 'local');
      expect([local.nepaliDate, local.time, local.zoneTag, todayKeyIn(now, 'local')]).toEqual([
        localLine,
        localTime,
        '',
        localDay,
      ]);
      expect([clockTexts(now, 'en', '24', false, 'nepal').nepaliDate, todayKeyIn(now, 'nepal')]).toEqual([
        nepalLine,
        nepalDay,
      ]);
    },
  );
});

describe('the Nepali display of Nepal time', () => {
  inTimeZone('America/New_York');

  it('shows Nepal in Devanagari beside a Devanagari time', () => {
    const texts = clockTexts(new Date(2025, 3, 13, 20, 0), 'np', '12', true, 'nepal');
    expect(texts).toEqual({ time: '०५:४५', meridiem: 'बिहान', nepaliDate: 'सोम, बैशाख १, २०८२', zoneTag: 'नेपाल' });
  });

  it('opens the calendar on Nepal’s month at the turn of the year', () => {
    const eightPm = new Date(2025, 3, 13, 20, 0);
    expect(initialViewedMonth(eightPm, 'local')).toEqual({ year: 2081, month: 11 });
    expect(initialViewedMonth(eightPm, 'nepal')).toEqual({ year: 2082, month: 0 });
  });

  it('tags the time NPT in English and nothing in local time', () => {
    const now = new Date(2025, 3, 13, 20, 0);
    expect(clockTexts(now, 'en', '12', false, 'nepal').zoneTag).toBe('NPT');
    expect(clockTexts(now, 'np', '12', false, 'local').zoneTag).toBe('');
  });
});
