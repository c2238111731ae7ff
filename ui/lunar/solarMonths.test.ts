import { describe, expect, it } from 'vitest';
import { bsToDayNumber } from '../bs';
import { monthStartDay, sankrantiAfter } from './solarMonths';

const DAY_MS = 86_400_000;
/** Day number of 1943-04-13, the day before BS 2000-01-01. */
const TABLE_EPOCH_DAY = Date.UTC(1943, 3, 13) / DAY_MS;
const iso = (day: number) => new Date(day * DAY_MS).toISOString().slice(0, 10);

describe('the BS months reckoned from the sankrantis', () => {
  it.each([
    // Karka after sunrise, and before it (the day before); Makara in the day, and after sunset (the day after).
    { what: 'Shrawan, Karka by day', month: 3, at: '2025-07-16T10:00:00Z', day: '2025-07-16' },
    { what: 'Shrawan, Karka before sunrise', month: 3, at: '2025-07-15T22:00:00Z', day: '2025-07-15' },
    { what: 'Magh, Makara by day', month: 9, at: '2026-01-14T06:00:00Z', day: '2026-01-14' },
    { what: 'Magh, Makara after sunset', month: 9, at: '2026-01-14T15:00:00Z', day: '2026-01-15' },
    { what: 'Baisakh, Mesha at night keeps its civil day', month: 0, at: '2026-04-13T16:00:00Z', day: '2026-04-13' },
  ])('$what', ({ month, at, day }) => {
    expect(iso(monthStartDay(month, Date.parse(at)))).toBe(day);
  });

  it('agree with the month table of BS 2000–2090 to a day, and say where they differ', () => {
    const misses: string[] = [];
    let months = 0;
    let from = Date.UTC(1943, 3, 1);
    for (let year = 2000; year <= 2090; year += 1) {
      for (let month = 0; month < 12; month += 1) {
        const table = TABLE_EPOCH_DAY + bsToDayNumber(year, month, 1);
        const sankranti = sankrantiAfter(month, from);
        from = sankranti + 20 * DAY_MS;
        const reckoned = monthStartDay(month, sankranti);
        months += 1;
        expect(Math.abs(reckoned - table), `BS ${year}-${month + 1}`).toBeLessThanOrEqual(1);
        if (reckoned !== table) misses.push(`BS ${year}-${month + 1}: table ${iso(table)}, sankranti ${iso(reckoned)}`);
      }
    }
    console.log(`BS month starts from the sankrantis: ${months - misses.length} of ${months} agree with the table`);
    for (const line of misses) console.log(`  ${line}`);
    expect(months).toBe(91 * 12);
  });
});
