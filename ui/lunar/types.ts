/** What a printed patro tells of one civil day in Nepal, reckoned as the patro reckons it. */
export interface LunarDay {
  /** The tithi prevailing at sunrise: 1–15 Shukla Pratipada … Purnima, 16–30 Krishna Pratipada … Amavasya. */
  tithi: number;
  /** When that tithi ends. */
  tithiEnds: Date;
  /** Sunrise at Kathmandu: the sun's upper limb on a sea-level horizon, standard refraction. */
  sunrise: Date;
  /** A tithi that begins and ends between this sunrise and the next (a skipped tithi), or null. */
  skippedTithi: number | null;
  /** When the skipped tithi ends, or null. */
  skippedTithiEnds: Date | null;
  /** The amanta lunar month: 1 = Chaitra … 12 = Phalguna. */
  masa: number;
  /** An extra month: no sankranti falls in it; it takes the name of the month after it. */
  adhik: boolean;
  nsYear: number;
  /** 1 = Kachhala … 12 = Kaula; an adhik month keeps the number of the month after it. */
  nsMonth: number;
  /** The day of the Nepal Sambat month, 1–30: 1–15 the bright half (Thwa), 16–30 the dark (Ga). */
  nsTithi: number;
}
