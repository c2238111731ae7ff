import { bench, describe } from 'vitest';
import { BsDate, bsMonthLengths, dayNumberToAd, totalDays } from '../bs';
import { tithiOfElongation } from './rules';
import { computeLunarDay } from './reckon';
import { independentElongation, independentSunrise } from './testing';

// The calendar panel's work for one month: 42 days from the grid's first
// cell. Months are taken 7 apart, so a month finds little of its neighbour's
// sunrises and new moons in the caches, as when the panel opens.
const months = bsMonthLengths.flatMap((row, yearIndex) => row.map((_, month) => ({ year: 2000 + yearIndex, month })));
let next = 0;

describe('a month of the calendar panel', () => {
  bench('42 lunar days', () => {
    next = (next + 7) % months.length;
    const { year, month } = months[next];
    const first = new BsDate(year, month, 1);
    const start = first.toAdDate();
    start.setDate(start.getDate() - first.getDay());
    for (let i = 0; i < 42; i += 1) {
      const day = new Date(start.getFullYear(), start.getMonth(), start.getDate() + i);
      computeLunarDay(day.getFullYear(), day.getMonth() + 1, day.getDate());
    }
  });
});

// Every day of BS 2000–2090: how long the whole table takes, and how often
// the patro's reckoning and the sky (Meeus, testing.ts) give another tithi at
// sunrise. They are meant to differ; the figure says by how much. Runs once.
// The bench runner calls a task more than once, even with no warm-up: the
// sweep runs the first time only.
let swept = false;

describe('every day of BS 2000–2090', () => {
  bench(
    'sweep',
    () => {
      if (swept) return;
      swept = true;
      let started = performance.now();
      const days = [];
      for (let n = 1; n <= totalDays; n += 1) {
        const ad = dayNumberToAd(n);
        days.push({ ad, ours: computeLunarDay(ad.year, ad.month + 1, ad.date) });
      }
      const reckoning = (performance.now() - started) / 1000;
      started = performance.now();
      let fromTheSky = 0;
      let worstSunrise = 0;
      for (const { ad, ours } of days) {
        const sunrise = independentSunrise(ad.year, ad.month + 1, ad.date);
        worstSunrise = Math.max(worstSunrise, Math.abs(sunrise.getTime() - ours.sunrise.getTime()));
        if (tithiOfElongation(independentElongation(sunrise)) !== ours.tithi) fromTheSky += 1;
      }
      const sky = (performance.now() - started) / 1000;
      console.log(
        `lunar sweep: ${totalDays} days reckoned in ${reckoning.toFixed(2)} s; the sky's tithi at sunrise differs on ` +
          `${fromTheSky} (${((100 * fromTheSky) / totalDays).toFixed(1)} %); sunrises within ` +
          `${(worstSunrise / 1000).toFixed(1)} s of the sky's (${sky.toFixed(1)} s)`,
      );
    },
    { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 },
  );
});
