import { bench, describe } from 'vitest';
import { BsDate } from './BsDate';
import { convertAdToBs } from './convertAdToBs';
import { convertBsToAd } from './convertBsToAd';
import { dayNumberToAd } from './dayNumberToAd';
import { dayNumberToBs } from './dayNumberToBs';
import { bsMonthLengths } from './monthLengths';
import { totalDays } from './spans';

// Inputs for every day of the table, made before timing starts.
const bsDays = Array.from({ length: totalDays }, (_, i) => dayNumberToBs(i + 1));
const adDays = Array.from({ length: totalDays }, (_, i) => {
  const ad = dayNumberToAd(i + 1);
  return new Date(ad.year, ad.month, ad.date, 12);
});
const months = bsMonthLengths.flatMap((row, yearIndex) =>
  row.map((length, month) => ({ year: 2000 + yearIndex, month, length })),
);

// The calendar's month grid: blanks up to day 1's weekday, a value per day,
// then blanks to 42.
function monthGrid(year: number, month: number, length: number): (BsDate | null)[] {
  const cells: (BsDate | null)[] = Array(new BsDate(year, month, 1).getDay()).fill(null);
  for (let date = 1; date <= length; date++) cells.push(new BsDate(year, month, date));
  while (cells.length < 42) cells.push(null);
  return cells;
}

let next = 0;
const nextDay = () => (next = (next + 1) % totalDays);
let nextMonth = 0;

describe('one conversion (mean = time per conversion; cycles through every day)', () => {
  bench('BS → AD  convertBsToAd', () => {
    const bs = bsDays[nextDay()];
    convertBsToAd(bs.year, bs.month, bs.date);
  });

  bench('AD → BS  convertAdToBs', () => {
    convertAdToBs(adDays[nextDay()]);
  });

  bench('BsDate from BS fields', () => {
    const bs = bsDays[nextDay()];
    new BsDate(bs.year, bs.month, bs.date);
  });
});

// Each run is timed here too, so that the time per conversion can be printed
// straight from the median run.
const sweepMs: number[] = [];

describe(`every day both ways (${2 * totalDays} conversions per run)`, () => {
  bench(
    'sweep',
    () => {
      const start = performance.now();
      for (const bs of bsDays) convertBsToAd(bs.year, bs.month, bs.date);
      for (const point of adDays) convertAdToBs(point);
      sweepMs.push(performance.now() - start);
    },
    {
      iterations: 10,
      time: 0,
      teardown: (_task, mode) => {
        if (mode === 'warmup') {
          sweepMs.length = 0;
          return;
        }
        const median = [...sweepMs].sort((a, b) => a - b)[sweepMs.length >> 1];
        const perConversion = (median * 1000) / (2 * totalDays);
        console.log(
          `every day both ways: median ${median.toFixed(1)} ms per sweep, ` +
            `${perConversion.toFixed(2)} µs per conversion`,
        );
      },
    },
  );
});

describe('month grid (42 cells; cycles through every month)', () => {
  bench('build', () => {
    const { year, month, length } = months[nextMonth];
    nextMonth = (nextMonth + 1) % months.length;
    monthGrid(year, month, length);
  });
});
