import { describe, expect, it } from 'vitest';
import { lunarLine, lunarTitle, tithiMark, tithiName, tithiUntil } from './texts';
import type { LunarDay } from './types';

const DAY: LunarDay = {
  tithi: 10,
  tithiEnds: new Date('2025-10-31T12:00:00Z'),
  sunrise: new Date('2025-10-31T00:30:00Z'),
  skippedTithi: null,
  skippedTithiEnds: null,
  masa: 8,
  adhik: false,
  nsYear: 1146,
  nsMonth: 1,
  nsTithi: 10,
};

describe('tithi names', () => {
  it.each([
    [1, 'Shukla Pratipada', 'शुक्ल प्रतिपदा'],
    [10, 'Shukla Dashami', 'शुक्ल दशमी'],
    [14, 'Shukla Chaturdashi', 'शुक्ल चतुर्दशी'],
    [15, 'Purnima', 'पूर्णिमा'],
    [16, 'Krishna Pratipada', 'कृष्ण प्रतिपदा'],
    [29, 'Krishna Chaturdashi', 'कृष्ण चतुर्दशी'],
    [30, 'Amavasya', 'औंसी'],
  ])('%i is %s, %s', (tithi, en, np) => {
    expect([tithiName(tithi, 'en'), tithiName(tithi, 'np')]).toEqual([en, np]);
  });
});

describe('the texts of a day', () => {
  it.each([
    {
      what: 'a bright-half day',
      day: DAY,
      en: ['Shukla Dashami · NS 1146 Kachhala Thwa 10', 'Kartik Shukla Dashami'],
      np: ['शुक्ल दशमी · नेपाल संवत ११४६ कछला थ्व १०', 'कार्तिक शुक्ल दशमी'],
    },
    {
      what: 'a dark-half day with a skipped tithi',
      day: { ...DAY, tithi: 27, nsTithi: 27, masa: 12, nsMonth: 5, nsYear: 1145, skippedTithi: 28 },
      en: ['Krishna Dwadashi · NS 1145 Chilla Ga 12', 'Falgun Krishna Dwadashi; Krishna Trayodashi skipped'],
      np: ['कृष्ण द्वादशी · नेपाल संवत ११४५ चिल्ला गा १२', 'फाल्गुन कृष्ण द्वादशी; कृष्ण त्रयोदशी क्षय'],
    },
    {
      what: 'an adhik month: Anala in Nepal Sambat',
      day: { ...DAY, tithi: 3, nsTithi: 3, masa: 5, adhik: true, nsMonth: 10, nsYear: 1143 },
      en: ['Shukla Tritiya · NS 1143 Anala Thwa 3', 'Adhik Shrawan Shukla Tritiya'],
      np: ['शुक्ल तृतीया · नेपाल संवत ११४३ अनला थ्व ३', 'अधिक श्रावण शुक्ल तृतीया'],
    },
  ] as { what: string; day: LunarDay; en: string[]; np: string[] }[])('$what', ({ day, en, np }) => {
    expect([lunarLine(day, 'en'), lunarTitle(day, 'en')]).toEqual(en);
    expect([lunarLine(day, 'np'), lunarTitle(day, 'np')]).toEqual(np);
  });
});

describe('cell marks', () => {
  it.each([
    [1, 'en', { kind: 'day', text: '1' }],
    [12, 'np', { kind: 'day', text: '१२' }],
    [15, 'en', { kind: 'purnima' }],
    [16, 'en', { kind: 'day', text: '1' }],
    [30, 'np', { kind: 'amavasya' }],
  ] as const)('tithi %i in %s', (tithi, language, mark) => {
    expect(tithiMark(tithi, language)).toEqual(mark);
  });
});

describe('until when the tithi lasts', () => {
  // 2025-10-18: Krishna Dwadashi ends at 13:23 Nepal time (07:38 UTC).
  const DWADASHI = { tithi: 27, tithiEnds: new Date('2025-10-18T07:37:40Z') };
  it.each([
    { what: 'in Nepal time', day: DWADASHI, key: '2025-10-18', zone: 'nepal', en: 'Krishna Dwadashi until 13:23', np: 'कृष्ण द्वादशी १३:२३ सम्म' },
    { what: 'rounded to the minute', day: { tithi: 27, tithiEnds: new Date('2025-10-18T07:38:29Z') }, key: '2025-10-18', zone: 'nepal', en: 'Krishna Dwadashi until 13:23', np: 'कृष्ण द्वादशी १३:२३ सम्म' },
    { what: 'ending after midnight', day: { tithi: 3, tithiEnds: new Date('2023-07-20T22:43:00Z') }, key: '2023-07-20', zone: 'nepal', en: 'Shukla Tritiya until 04:28 next day', np: 'शुक्ल तृतीया भोलिपल्ट ०४:२८ सम्म' },
    { what: "on the computer's clock (UTC here)", day: DWADASHI, key: '2025-10-18', zone: 'local', en: 'Krishna Dwadashi until 07:38', np: 'कृष्ण द्वादशी ०७:३८ सम्म' },
  ] as const)('$what', ({ day, key, zone, en, np }) => {
    const saved = process.env.TZ;
    process.env.TZ = 'UTC';
    try {
      expect([tithiUntil(day, 'en', { dayKey: key, zone }), tithiUntil(day, 'np', { dayKey: key, zone })]).toEqual([en, np]);
    } finally {
      process.env.TZ = saved;
    }
  });

  it('goes into the line before the Nepal Sambat date', () => {
    expect(lunarLine(DAY, 'en', { dayKey: '2025-10-31', zone: 'nepal' })).toBe('Shukla Dashami until 17:45 · NS 1146 Kachhala Thwa 10');
  });
});
