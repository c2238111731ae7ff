import type { HolidayKind } from './types';

// Which festival falls when, as the patro keeps it, and who gets the day off.
// Data only; festivals.ts reckons the days.

/**
 * Which moment of a day decides it: the tithi at sunrise (udaya), 1.5 h after
 * sunset (pradosh), midway between sunset and the next sunrise (nishita), at
 * the middle of the daylight (madhyahna), or in the fourth fifth of it (aparahna).
 */
export type Observance = 'udaya' | 'pradosh' | 'nishita' | 'madhyahna' | 'aparahna';

export interface LunarFestival {
  id: string;
  /** The amanta month, 1 = Chaitra … 12 = Phalguna; never an adhik one. */
  masa: number;
  /** 1–15 Shukla Pratipada … Purnima, 16–30 Krishna Pratipada … Amavasya. */
  tithi: number;
  observance: Observance;
  /** Of two qualifying days: Janai Purnima's sunrise clear of Bhadra; Janmashtami's night with the Moon in Rohini, else the second. */
  choose?: 'clear-of-bhadra' | 'rohini-else-second';
  /** Kept some days from the reckoned one: Terai's Holi the day after, Pahachare the day before Ghode Jatra. */
  shift?: { id: string; days: number };
}

const ASHWIN = 7;
const KARTIK = 8;
const MARGA = 9;
const MAGHA = 11;
const PHALGUNA = 12;
const CHAITRA = 1;
const VAISHAKHA = 2;
const ASHADHA = 4;
const SHRAVANA = 5;
const BHADRA = 6;

const udaya = (id: string, masa: number, tithi: number): LunarFestival => ({ id, masa, tithi, observance: 'udaya' });

export const LUNAR_FESTIVALS: readonly LunarFestival[] = Object.freeze([
  udaya('ghatasthapana', ASHWIN, 1),
  udaya('fulpati', ASHWIN, 7),
  udaya('maha-ashtami', ASHWIN, 8),
  udaya('maha-navami', ASHWIN, 9),
  udaya('vijaya-dashami', ASHWIN, 10),
  { id: 'kojagrat-purnima', masa: ASHWIN, tithi: 15, observance: 'nishita' },
  { id: 'dhanteras', masa: ASHWIN, tithi: 28, observance: 'pradosh' },
  udaya('kaag-tihar', ASHWIN, 28),
  udaya('kukur-tihar', ASHWIN, 29),
  { id: 'laxmi-puja', masa: ASHWIN, tithi: 30, observance: 'pradosh' },
  udaya('gai-puja', KARTIK, 1),
  udaya('govardhan-puja', KARTIK, 1),
  udaya('mha-puja', KARTIK, 1),
  { id: 'bhai-tika', masa: KARTIK, tithi: 2, observance: 'madhyahna' },
  udaya('chhath', KARTIK, 6),
  udaya('haribodhini-ekadashi', KARTIK, 11),
  udaya('bala-chaturdashi', KARTIK, 29),
  udaya('yomari-punhi', MARGA, 15),
  udaya('sonam-lhosar', MAGHA, 1),
  udaya('shree-panchami', MAGHA, 5),
  { id: 'maha-shivaratri', masa: MAGHA, tithi: 29, observance: 'nishita' },
  udaya('gyalpo-lhosar', PHALGUNA, 1),
  { id: 'holi-hills', masa: PHALGUNA, tithi: 15, observance: 'pradosh', shift: { id: 'holi-terai', days: 1 } },
  { id: 'ghode-jatra', masa: PHALGUNA, tithi: 30, observance: 'aparahna', shift: { id: 'pahachare', days: -1 } },
  udaya('chaite-dashain', CHAITRA, 8),
  udaya('ram-navami', CHAITRA, 9),
  udaya('buddha-jayanti', VAISHAKHA, 15),
  udaya('harishayani-ekadashi', ASHADHA, 11),
  udaya('guru-purnima', ASHADHA, 15),
  udaya('nag-panchami', SHRAVANA, 5),
  { id: 'janai-purnima', masa: SHRAVANA, tithi: 15, observance: 'udaya', choose: 'clear-of-bhadra' },
  udaya('gai-jatra', SHRAVANA, 16),
  { id: 'krishna-janmashtami', masa: SHRAVANA, tithi: 23, observance: 'nishita', choose: 'rohini-else-second' },
  udaya('haritalika-teej', BHADRA, 3),
  { id: 'rishi-panchami', masa: BHADRA, tithi: 5, observance: 'madhyahna' },
  udaya('indra-jatra-yosin', BHADRA, 12),
  udaya('indra-jatra', BHADRA, 14),
]);

/** A day fixed in the BS calendar (month 0 = Baisakh) or, with `ad`, in the AD one (month 1–12). */
export interface FixedDay {
  id: string;
  month: number;
  date: number;
  ad?: true;
  /** The first BS year it is kept (Republic Day came with the republic). */
  since?: number;
}

export const FIXED_DAYS: readonly FixedDay[] = Object.freeze([
  { id: 'new-year', month: 0, date: 1 },
  { id: 'republic-day', month: 1, date: 15, since: 2065 },
  { id: 'constitution-day', month: 5, date: 3, since: 2072 },
  { id: 'tamu-lhosar', month: 8, date: 15 },
  { id: 'prithvi-jayanti', month: 8, date: 27 },
  { id: 'maghe-sankranti', month: 9, date: 1 },
  { id: 'martyrs-day', month: 9, date: 16 },
  { id: 'democracy-day', month: 10, date: 7, since: 2008 },
  { id: 'labour-day', month: 5, date: 1, ad: true },
  { id: 'womens-day', month: 3, date: 8, ad: true },
  { id: 'christmas', month: 12, date: 25, ad: true },
]);

/** Years a day is a holiday, and for whom: the first matching span wins; none is 'none'. */
interface HolidaySpan {
  kind: Exclude<HolidayKind, 'none'>;
  from?: number;
  to?: number;
}

const always = (kind: HolidaySpan['kind']): HolidaySpan[] => [{ kind }];

/**
 * The public holidays as the government's yearly lists have them in recent
 * years (see the README for the sources), carried back to every year the
 * engine holds where no change is known. The government's own list decides.
 */
export const HOLIDAYS: Readonly<Record<string, readonly HolidaySpan[]>> = Object.freeze({
  ghatasthapana: always('national'),
  fulpati: always('national'),
  'maha-ashtami': always('national'),
  'maha-navami': always('national'),
  'vijaya-dashami': always('national'),
  'laxmi-puja': always('national'),
  'gai-puja': always('national'),
  'govardhan-puja': always('national'),
  'mha-puja': always('national'),
  'bhai-tika': always('national'),
  chhath: always('national'),
  'yomari-punhi': always('national'),
  'sonam-lhosar': always('national'),
  'maha-shivaratri': always('national'),
  'gyalpo-lhosar': always('national'),
  'holi-hills': always('regional'),
  'holi-terai': always('regional'),
  'ghode-jatra': always('regional'),
  'ram-navami': always('national'),
  'buddha-jayanti': always('national'),
  'janai-purnima': always('national'),
  'gai-jatra': always('regional'),
  'krishna-janmashtami': always('national'),
  'haritalika-teej': always('women'),
  'rishi-panchami': [{ kind: 'women', to: 2078 }],
  'indra-jatra': always('regional'),
  'new-year': always('national'),
  'republic-day': always('national'),
  'constitution-day': always('national'),
  'tamu-lhosar': always('national'),
  'prithvi-jayanti': [{ kind: 'national', to: 2062 }, { kind: 'national', from: 2079 }],
  'maghe-sankranti': always('national'),
  'martyrs-day': [
    { kind: 'national', to: 2078 },
    { kind: 'national', from: 2081 },
  ],
  'democracy-day': always('national'),
  'labour-day': always('national'),
  'womens-day': [
    { kind: 'national', from: 2079, to: 2079 },
    { kind: 'national', from: 2082, to: 2082 },
    { kind: 'women' },
  ],
  christmas: [{ kind: 'national', from: 2065 }],
});

export function holidayOf(id: string, bsYear: number): HolidayKind {
  for (const span of HOLIDAYS[id] ?? []) {
    if ((span.from === undefined || bsYear >= span.from) && (span.to === undefined || bsYear <= span.to)) return span.kind;
  }
  return 'none';
}
