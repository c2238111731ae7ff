import { describe, expect, it } from 'vitest';
import { FIXED_DAYS, LUNAR_FESTIVALS } from './rules';
import { festivalsOfBsYear } from './festivalsOfBsYear';
import { festivalName, FESTIVAL_NAMES } from './names';
import type { FestivalDay } from './types';

async function daysOf(year: number, id: string): Promise<string[]> {
  return (await festivalsOfBsYear(year)).filter((day) => day.id === id).map((day) => day.day);
}

// Observance dates as the government's lists and the panchang committee gave
// them, reported in Nepali news (sources in the README).
const PUBLISHED: Record<number, [string, string][]> = {
  2078: [
    ['gai-jatra', '2021-08-23'],
    ['krishna-janmashtami', '2021-08-30'],
    // Kaag and Kukur Tihar on one day, Laxmi Puja the next.
    ['kaag-tihar', '2021-11-03'],
    ['kukur-tihar', '2021-11-03'],
    ['laxmi-puja', '2021-11-04'],
    ['bhai-tika', '2021-11-06'],
    ['yomari-punhi', '2021-12-19'],
    ['ram-navami', '2022-04-10'],
  ],
  2079: [
    ['buddha-jayanti', '2022-05-16'],
    ['harishayani-ekadashi', '2022-07-10'],
    ['janai-purnima', '2022-08-12'],
    ['gai-jatra', '2022-08-12'],
    ['krishna-janmashtami', '2022-08-19'],
    ['ghatasthapana', '2022-09-26'],
    ['vijaya-dashami', '2022-10-05'],
    ['dhanteras', '2022-10-22'],
    ['kaag-tihar', '2022-10-23'],
    ['kukur-tihar', '2022-10-24'],
    ['laxmi-puja', '2022-10-24'],
    ['govardhan-puja', '2022-10-26'],
    ['mha-puja', '2022-10-26'],
    ['bhai-tika', '2022-10-27'],
    ['chhath', '2022-10-30'],
    ['yomari-punhi', '2022-12-08'],
    ['tamu-lhosar', '2022-12-30'],
    ['prithvi-jayanti', '2023-01-11'],
    ['maghe-sankranti', '2023-01-15'],
    ['sonam-lhosar', '2023-01-22'],
    ['maha-shivaratri', '2023-02-18'],
    ['gyalpo-lhosar', '2023-02-21'],
    ['holi-hills', '2023-03-06'],
    ['holi-terai', '2023-03-07'],
    ['ram-navami', '2023-03-30'],
  ],
  2080: [
    ['buddha-jayanti', '2023-05-05'],
    ['janai-purnima', '2023-08-31'],
    ['gai-jatra', '2023-08-31'],
    ['krishna-janmashtami', '2023-09-06'],
    ['haritalika-teej', '2023-09-18'],
    ['rishi-panchami', '2023-09-19'],
    ['constitution-day', '2023-09-20'],
    ['indra-jatra', '2023-09-28'],
    ['ghatasthapana', '2023-10-15'],
    ['fulpati', '2023-10-21'],
    ['maha-ashtami', '2023-10-22'],
    ['maha-navami', '2023-10-23'],
    ['vijaya-dashami', '2023-10-24'],
    ['kojagrat-purnima', '2023-10-28'],
    ['kaag-tihar', '2023-11-11'],
    ['kukur-tihar', '2023-11-12'],
    ['laxmi-puja', '2023-11-12'],
    ['bhai-tika', '2023-11-15'],
    ['chhath', '2023-11-19'],
    ['prithvi-jayanti', '2024-01-12'],
    ['maghe-sankranti', '2024-01-15'],
    ['martyrs-day', '2024-01-30'],
    ['sonam-lhosar', '2024-02-10'],
    ['maha-shivaratri', '2024-03-08'],
    ['holi-hills', '2024-03-24'],
    ['holi-terai', '2024-03-25'],
  ],
  2081: [
    ['labour-day', '2024-05-01'],
    ['buddha-jayanti', '2024-05-23'],
    ['republic-day', '2024-05-28'],
    ['harishayani-ekadashi', '2024-07-17'],
    ['janai-purnima', '2024-08-19'],
    ['krishna-janmashtami', '2024-08-26'],
    ['ghatasthapana', '2024-10-03'],
    ['fulpati', '2024-10-10'],
    // Ashtami and Navami on one day: Navami begins and ends within it.
    ['maha-ashtami', '2024-10-11'],
    ['maha-navami', '2024-10-11'],
    ['vijaya-dashami', '2024-10-12'],
    ['kojagrat-purnima', '2024-10-16'],
    ['dhanteras', '2024-10-29'],
    ['kaag-tihar', '2024-10-30'],
    ['kukur-tihar', '2024-10-31'],
    ['laxmi-puja', '2024-10-31'],
    ['mha-puja', '2024-11-02'],
    ['bhai-tika', '2024-11-03'],
    ['chhath', '2024-11-07'],
    ['martyrs-day', '2025-01-29'],
  ],
  2082: [
    // Janmashtami: Ashtami from 01:06 to 22:38 holds neither midnight; it goes to its day.
    ['krishna-janmashtami', '2025-08-16'],
    ['rishi-panchami', '2025-08-28'],
    ['ghatasthapana', '2025-09-22'],
    ['fulpati', '2025-09-29'],
    ['maha-ashtami', '2025-09-30'],
    ['maha-navami', '2025-10-01'],
    ['vijaya-dashami', '2025-10-02'],
    ['kojagrat-purnima', '2025-10-06'],
    ['dhanteras', '2025-10-18'],
    ['kaag-tihar', '2025-10-19'],
    // Amavasya from 14:52 holds the evening: Laxmi Puja on the Kukur Tihar day.
    ['kukur-tihar', '2025-10-20'],
    ['laxmi-puja', '2025-10-20'],
    ['bhai-tika', '2025-10-23'],
    ['chhath', '2025-10-27'],
    ['maha-shivaratri', '2026-02-15'],
    ['gyalpo-lhosar', '2026-02-18'],
  ],
};

describe('festivalsOfBsYear against the published dates', () => {
  it.each(Object.entries(PUBLISHED))('BS %s', async (year, published) => {
    const days = await festivalsOfBsYear(Number(year));
    const found = published.filter(([id, day]) => !days.some((d) => d.id === id && d.day === day));
    expect(found, 'published days the reckoning misses').toEqual([]);
  });

  it.each([
    // Two Ram Navamis in BS 2081: the adhik Shrawan of 2080 pushed Chaitra's into Baisakh.
    { what: 'two Ram Navamis in one BS year', year: 2081, id: 'ram-navami', days: ['2024-04-17', '2025-04-06'] },
    { what: 'none in the year before them', year: 2080, id: 'ram-navami', days: [] },
    // Purnima at the evening of the 13th, at sunrise on the 14th.
    { what: 'the hill Holi the day before the udaya Purnima', year: 2081, id: 'holi-hills', days: ['2025-03-13'] },
    { what: 'the Terai Holi the day after', year: 2081, id: 'holi-terai', days: ['2025-03-14'] },
    { what: 'Shivaratri by the night of Chaturdashi', year: 2081, id: 'maha-shivaratri', days: ['2025-02-26'] },
    { what: 'Pahachare the day before Ghode Jatra', year: 2081, id: 'pahachare', days: ['2025-03-28'] },
    { what: 'Ghode Jatra', year: 2081, id: 'ghode-jatra', days: ['2025-03-29'] },
  ])('$what', async ({ year, id, days }) => {
    expect(await daysOf(year, id)).toEqual(days);
  });
});

describe('the fixed days', () => {
  it.each([
    // BS days at the ends of the BS year, and AD days on either side of the AD new year.
    { year: 2082, id: 'new-year', days: ['2025-04-14'] },
    { year: 2083, id: 'new-year', days: ['2026-04-14'] },
    { year: 2082, id: 'christmas', days: ['2025-12-25'] },
    { year: 2082, id: 'womens-day', days: ['2026-03-08'] },
    { year: 2082, id: 'labour-day', days: ['2025-05-01'] },
    { year: 2082, id: 'maghe-sankranti', days: ['2026-01-15'] },
    // Republic Day came with the republic, Constitution Day with the constitution.
    { year: 2064, id: 'republic-day', days: [] },
    { year: 2065, id: 'republic-day', days: ['2008-05-28'] },
    { year: 2071, id: 'constitution-day', days: [] },
    { year: 2072, id: 'constitution-day', days: ['2015-09-20'] },
  ])('BS $year: $id', async ({ year, id, days }) => {
    expect(await daysOf(year, id)).toEqual(days);
  });

  it.each([
    { year: 2080, id: 'martyrs-day', holiday: 'none' },
    { year: 2081, id: 'martyrs-day', holiday: 'national' },
    { year: 2070, id: 'prithvi-jayanti', holiday: 'none' },
    { year: 2079, id: 'prithvi-jayanti', holiday: 'national' },
    { year: 2082, id: 'haritalika-teej', holiday: 'women' },
    { year: 2082, id: 'indra-jatra', holiday: 'regional' },
    { year: 2082, id: 'dhanteras', holiday: 'none' },
  ] as { year: number; id: string; holiday: FestivalDay['holiday'] }[])('BS $year: $id is $holiday', async ({ year, id, holiday }) => {
    const days = (await festivalsOfBsYear(year)).filter((day) => day.id === id);
    expect(days.map((day) => day.holiday)).toEqual([holiday]);
  });
});

describe('every year the engine holds', () => {
  it('has each festival about a year after the last, in day order', async () => {
    const seen = new Map<string, string>();
    for (let year = 2000; year <= 2090; year += 1) {
      const days = await festivalsOfBsYear(year);
      expect(days.map((day) => day.day), `BS ${year} in order`).toEqual(days.map((day) => day.day).sort());
      for (const { id, day } of days) {
        const last = seen.get(id);
        if (last) {
          const gap = (Date.parse(day) - Date.parse(last)) / 86_400_000;
          // A lunar year is 354 days, 384 with an adhik month; a fixed day keeps 365 or 366.
          expect(gap, `${id} from ${last} to ${day}`).toBeGreaterThanOrEqual(325);
          expect(gap, `${id} from ${last} to ${day}`).toBeLessThanOrEqual(400);
        }
        seen.set(id, day);
      }
    }
    const ids = [...LUNAR_FESTIVALS.map((f) => f.id), 'holi-terai', 'pahachare', ...FIXED_DAYS.map((f) => f.id)];
    expect([...seen.keys()].sort()).toEqual([...new Set(ids)].sort());
  });

  it.each([1999, 2091, 2082.5, Number.NaN])('refuses BS %s', async (year) => {
    await expect(festivalsOfBsYear(year)).rejects.toThrow(RangeError);
  });

  it('hands each caller its own list', async () => {
    const first = await festivalsOfBsYear(2082);
    first[0].id = 'changed';
    expect((await festivalsOfBsYear(2082))[0].id).not.toBe('changed');
  });
});

describe('names', () => {
  it('names every festival in English and in Devanagari', () => {
    const ids = [...LUNAR_FESTIVALS.map((f) => f.id), 'holi-terai', 'pahachare', ...FIXED_DAYS.map((f) => f.id)];
    for (const id of ids) {
      expect(FESTIVAL_NAMES[id]?.en, id).toMatch(/^[A-Z]/);
      expect(FESTIVAL_NAMES[id]?.np, id).toMatch(/^[\u0900-\u097F]/);
    }
    expect([festivalName('laxmi-puja', 'en'), festivalName('laxmi-puja', 'np')]).toEqual(['Tihar (Laxmi Puja)', 'तिहार (लक्ष्मी पूजा)']);
  });
});
