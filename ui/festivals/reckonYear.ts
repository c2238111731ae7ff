import { bsToDayNumber, yearSpans } from '../bs';
import { FIRST_VIEW_YEAR, LAST_VIEW_YEAR } from '../bsmonth';
import type { Reckoning } from '../lunar';
import { FIXED_DAYS, LUNAR_FESTIVALS, holidayOf, type LunarFestival, type Observance } from './rules';
import type { FestivalDay } from './types';

// The festivals of a BS year, reckoned from the lunar day's own Sun and Moon
// by the rules in rules.ts. Days are day numbers (days since 1970-01-01) of
// civil days in Nepal; instants are milliseconds of UTC.

const DAY_MS = 86_400_000;
const HOUR_MS = 3_600_000;
const NEPAL_OFFSET_MS = (5 * 60 + 45) * 60_000;
/** The BS table counts from 1943-04-13, the day before BS 2000-01-01. */
const TABLE_EPOCH_DAY = Date.UTC(1943, 3, 13) / DAY_MS;
/** Rohini, the fourth nakshatra: 40° to 53°20′ of the Moon's sidereal longitude. */
const ROHINI = [40, 40 + 40 / 3] as const;

const civilDayOf = (ms: number) => Math.floor((ms + NEPAL_OFFSET_MS) / DAY_MS);

export function dayKeyOf(dayNumber: number): string {
  return new Date(dayNumber * DAY_MS).toISOString().slice(0, 10);
}

/** The moment of a civil day that decides an observance. */
function momentOf(r: Reckoning, observance: Exclude<Observance, 'udaya'>, day: number): number {
  const sunrise = r.sunriseOf(day);
  const sunset = r.sunsetOf(day);
  switch (observance) {
    case 'pradosh':
      return sunset + 1.5 * HOUR_MS;
    case 'nishita':
      return (sunset + r.sunriseOf(day + 1)) / 2;
    case 'madhyahna':
      return (sunrise + sunset) / 2;
    case 'aparahna':
      // The middle of the fourth fifth of the daylight.
      return sunrise + 0.7 * (sunset - sunrise);
  }
}

/** Vishti (Bhadra), the seventh of the movable karanas: the half-tithis 7, 14 … 56 of the month. */
function inVishti(r: Reckoning, ms: number): boolean {
  const half = Math.floor(r.elongation(ms) / 6);
  return half >= 7 && half <= 56 && half % 7 === 0;
}

function inRohini(r: Reckoning, ms: number): boolean {
  const longitude = r.moonLongitude(ms);
  return longitude >= ROHINI[0] && longitude < ROHINI[1];
}

/** The civil day on which a festival is kept, from its tithi's span [starts, ends). */
function observedDay(r: Reckoning, festival: LunarFestival, starts: number, ends: number): number {
  const within = (ms: number) => ms >= starts && ms < ends;
  const range: number[] = [];
  for (let day = civilDayOf(starts) - 1; day <= civilDayOf(ends) + 1; day += 1) range.push(day);

  if (festival.observance === 'udaya') {
    const days = range.filter((day) => within(r.sunriseOf(day)));
    if (days.length === 0) {
      // A skipped tithi: the day in which it begins and ends, sunrise to sunrise.
      return range.filter((day) => r.sunriseOf(day) <= starts).at(-1) as number;
    }
    if (festival.choose === 'clear-of-bhadra') return days.find((day) => !inVishti(r, r.sunriseOf(day))) ?? days[0];
    return days[0];
  }

  const observance = festival.observance;
  const days = range.filter((day) => within(momentOf(r, observance, day)));
  if (days.length === 0) {
    // No day has the tithi at its moment: it falls between two, and goes to the
    // later, in whose daylight it lies (Janmashtami 2025: Ashtami from 01:06 to 22:38).
    return range.find((day) => momentOf(r, observance, day) >= ends) as number;
  }
  if (festival.choose === 'rohini-else-second' && days.length > 1) {
    return days.find((day) => inRohini(r, momentOf(r, observance, day))) ?? days[1];
  }
  return days[0];
}

/** Day number of a BS date (month 0 = Baisakh). */
function bsDay(year: number, month: number, date: number): number {
  return TABLE_EPOCH_DAY + bsToDayNumber(year, month, date);
}

/** Every festival and fixed day of a BS year, in order of day and then of the tables. */
export function reckonYear(r: Reckoning, year: number): FestivalDay[] {
  if (!Number.isInteger(year) || year < FIRST_VIEW_YEAR || year > LAST_VIEW_YEAR) {
    throw new RangeError(`Festivals are known for BS ${FIRST_VIEW_YEAR}–${LAST_VIEW_YEAR} only`);
  }
  const first = bsDay(year, 0, 1);
  const last = first + yearSpans[year - FIRST_VIEW_YEAR].days - 1;
  const found: { id: string; day: number; order: number }[] = [];
  const add = (id: string, day: number, order: number) => {
    if (day >= first && day <= last) found.push({ id, day, order });
  };

  // Every lunar month that can hold a day of the year, a month's margin each side for the shifted days.
  let month = r.lunarMonthAt(r.sunriseOf(first) - 2 * DAY_MS);
  const end = r.sunsetOf(last) + 2 * DAY_MS;
  while (month.starts < end) {
    if (!month.adhik) {
      const masas = month.kshaya ? [month.masa, (month.masa % 12) + 1] : [month.masa];
      LUNAR_FESTIVALS.forEach((festival, order) => {
        if (!masas.includes(festival.masa)) return;
        const starts = festival.tithi === 1 ? month.starts : r.nextElongation((festival.tithi - 1) * 12, month.starts);
        const ends = festival.tithi === 30 ? month.ends : r.nextElongation(festival.tithi * 12, starts);
        const day = observedDay(r, festival, starts, ends);
        add(festival.id, day, order);
        if (festival.shift) add(festival.shift.id, day + festival.shift.days, order + (festival.shift.days < 0 ? -0.5 : 0.5));
      });
    }
    month = r.lunarMonthAt(month.ends + 60_000);
  }

  FIXED_DAYS.forEach((fixed, index) => {
    const order = LUNAR_FESTIVALS.length + index;
    if (fixed.ad) {
      for (const adYear of [year - 57, year - 56]) add(fixed.id, Date.UTC(adYear, fixed.month - 1, fixed.date) / DAY_MS, order);
    } else if (fixed.since === undefined || year >= fixed.since) {
      add(fixed.id, bsDay(year, fixed.month, fixed.date), order);
    }
  });

  found.sort((a, b) => a.day - b.day || a.order - b.order);
  return found.map(({ id, day }) => ({ id, day: dayKeyOf(day), holiday: holidayOf(id, year) }));
}
