import {
  TITHI_DEGREES,
  masaOfRashis,
  nsMonthOfMasa,
  nsYearOf,
  rashiOfLongitude,
  tithiOfElongation,
} from './rules';
import { elongation, moonLongitude, nextElongation, previousElongation, sunLongitude } from './siddhanta';
import { sunriseOf, sunsetOf } from './sunrise';
import type { LunarDay } from './types';

// The lunar day as the patro reckons it: tithis and sankrantis by the Surya
// Siddhanta (siddhanta.ts) at Kathmandu's sunrise (sunrise.ts). Loaded on
// first use only, so the widget's start never pays for it. Every instant here
// is UTC; nothing reads the computer's zone.

const NEPAL_OFFSET_MS = (5 * 60 + 45) * 60_000;
const DAY_MS = 86_400_000;
const MEAN_LUNATION_DAYS = 29.530589;

export { elongation, moonLongitude, nextElongation, sunriseOf, sunsetOf };

/** Day number (days since 1970-01-01) of a civil date; throws on a date that does not exist. */
export function civilDayNumber(year: number, month: number, day: number): number {
  if (![year, month, day].every(Number.isInteger)) throw new RangeError('lunarDay needs a whole year, month and day');
  const ms = Date.UTC(year, month - 1, day);
  const check = new Date(ms);
  if (year < 1 || check.getUTCFullYear() !== year || check.getUTCMonth() !== month - 1 || check.getUTCDate() !== day) {
    throw new RangeError(`No such date: ${year}-${month}-${day}`);
  }
  return ms / DAY_MS;
}

/** The tithi, 1–30, prevailing at an instant. */
export function tithiAt(ms: number): number {
  return tithiOfElongation(elongation(ms));
}

/** When the tithi prevailing at `ms` ends. */
export function tithiEndAfter(ms: number): number {
  return nextElongation((tithiAt(ms) * TITHI_DEGREES) % 360, ms);
}

/** The amanta month holding an instant: its name, whether adhik, and the new moons that bound it. */
export interface LunarMonth {
  masa: number;
  adhik: boolean;
  /** Two sankrantis fall in it (a kshaya month): it is named by the first and holds the next month too, whose name no month takes. */
  kshaya: boolean;
  starts: number;
  ends: number;
}

// A month's grid asks about the same lunation 30 times over; keep a few.
let months: LunarMonth[] = [];

export function lunarMonthAt(ms: number): LunarMonth {
  const known = months.find((month) => month.starts <= ms && ms < month.ends);
  if (known) return known;
  const starts = previousElongation(0, ms);
  const ends = nextElongation(0, ms);
  const first = rashiOfLongitude(sunLongitude(starts));
  const last = rashiOfLongitude(sunLongitude(ends));
  const month = { ...masaOfRashis(first, last), kshaya: (last - first + 12) % 12 === 2, starts, ends };
  months = [month, ...months.slice(0, 11)];
  return month;
}

/** The AD year in Nepal of an instant. */
function nepalYear(ms: number): number {
  return new Date(ms + NEPAL_OFFSET_MS).getUTCFullYear();
}

const CACHE_LIMIT = 800;
const answers = new Map<number, LunarDay>();

/** The lunar day of an AD civil date in Nepal (month 1–12). */
export function computeLunarDay(year: number, month: number, day: number): LunarDay {
  const dayNumber = civilDayNumber(year, month, day);
  const known = answers.get(dayNumber);
  // A copy, so a caller that changes its answer changes no other caller's.
  if (known) return { ...known, tithiEnds: new Date(known.tithiEnds), sunrise: new Date(known.sunrise) };
  const sunrise = sunriseOf(dayNumber);
  const tithi = tithiAt(sunrise);
  const ends = nextElongation((tithi * TITHI_DEGREES) % 360, sunrise);

  // Consecutive sunrises two tithis apart: the one between them never meets a sunrise.
  const nextSunrise = sunriseOf(dayNumber + 1);
  let skippedTithi: number | null = null;
  let skippedTithiEnds: Date | null = null;
  if (ends < nextSunrise) {
    const following = (tithi % 30) + 1;
    const followingEnds = nextElongation((following * TITHI_DEGREES) % 360, ends + 1);
    if (followingEnds < nextSunrise) {
      skippedTithi = following;
      skippedTithiEnds = new Date(followingEnds);
    }
  }

  const { masa, adhik, starts } = lunarMonthAt(sunrise);
  const nsMonth = nsMonthOfMasa(masa);
  // Back to this year's Kachhala by whole lunations; an adhik month on the way
  // only moves the estimate a month later, still before the new year.
  const kachhala = starts - (nsMonth - 1) * MEAN_LUNATION_DAYS * DAY_MS;
  const answer: LunarDay = {
    tithi,
    tithiEnds: new Date(ends),
    sunrise: new Date(sunrise),
    skippedTithi,
    skippedTithiEnds,
    masa,
    adhik,
    nsYear: nsYearOf(nepalYear(kachhala), nsMonth, adhik),
    nsMonth,
    nsTithi: tithi,
  };
  if (answers.size >= CACHE_LIMIT) answers.delete(answers.keys().next().value as number);
  answers.set(dayNumber, answer);
  return { ...answer, tithiEnds: new Date(ends), sunrise: new Date(sunrise) };
}
