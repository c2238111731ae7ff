// The Sun and the Moon as the Surya Siddhanta reckons them, with the Makaranda
// bīja on the Moon's apogee: mean motions from whole revolutions in a
// mahayuga, counted from the Kali epoch, and the manda equation only. This is
// how Nepal's panchang committee fixes the tithis every patro prints; it is
// not the sky, and is not meant to be. Pure arithmetic, no zone: instants are
// milliseconds of UTC.

const DAY_MS = 86_400_000;
const JD_UNIX_EPOCH = 2440587.5;

/** Civil days in a mahayuga of 4,320,000 years. */
export const CIVIL_DAYS = 1_577_917_828;

/** Revolutions in a mahayuga. The Moon's apogee carries the bīja (488,203 without it). */
export const REVOLUTIONS = Object.freeze({
  sun: 4_320_000,
  moon: 57_753_336,
  moonApogee: 488_199,
  /** 387 in a kalpa of 1,000 mahayugas. */
  sunApogee: 387 / 1000,
});

/** Ujjain, on whose meridian the days are counted: 75°46′ E. */
export const UJJAIN_LONGITUDE = 75 + 46 / 60;

/**
 * The Kali epoch: the midnight at Ujjain that ends Thursday 17 February 3102
 * BCE (Julian day 588,465.5 at Greenwich midnight, Ujjain being that much
 * earlier), when the mean Sun and Moon stood at 0°.
 */
export const KALI_EPOCH_JD = 588_465.5 - UJJAIN_LONGITUDE / 360;

/** Mahayugas from the start of the planets' motion to the Kali epoch (1,955,880,000 years). */
const MAHAYUGAS_BEFORE_KALI = 452.75;

const fraction = (x: number) => x - Math.floor(x);
const degrees360 = (x: number) => ((x % 360) + 360) % 360;
const RAD = Math.PI / 180;

/** Days since the Kali epoch of an instant. */
export function ahargana(ms: number): number {
  return ms / DAY_MS + JD_UNIX_EPOCH - KALI_EPOCH_JD;
}

/** An instant from days since the Kali epoch. */
export function instantOfAhargana(days: number): number {
  return (days - JD_UNIX_EPOCH + KALI_EPOCH_JD) * DAY_MS;
}

/**
 * Mean longitude in degrees after `days` from the Kali epoch: the
 * revolutions since motion began, less the whole ones. At the epoch the Sun
 * and the Moon are at 0° exactly; the apogees keep what the years before it left.
 */
function meanLongitude(revolutions: number, days: number): number {
  const before = fraction(revolutions * MAHAYUGAS_BEFORE_KALI);
  return 360 * fraction(before + fraction((revolutions / CIVIL_DAYS) * days));
}

/** The manda epicycle in degrees: `even` at the ends of the even quadrants, `odd` at the odd ones, varying between. */
function mandaEquation(anomaly: number, even: number, odd: number): number {
  const sine = Math.sin(anomaly * RAD);
  const epicycle = even - (even - odd) * Math.abs(sine);
  return Math.asin((epicycle / 360) * sine) / RAD;
}

const SUN_EPICYCLE = [14, 13 + 40 / 60] as const;
const MOON_EPICYCLE = [32, 31 + 40 / 60] as const;

/** The true longitude: the mean one less the equation of its anomaly from the apogee. */
function trueLongitude(mean: number, apogee: number, [even, odd]: readonly [number, number]): number {
  return degrees360(mean - mandaEquation(mean - apogee, even, odd));
}

/** The Sun's true (sidereal) longitude in degrees at days from the Kali epoch. */
export function sunLongitudeAt(days: number): number {
  return trueLongitude(
    meanLongitude(REVOLUTIONS.sun, days),
    meanLongitude(REVOLUTIONS.sunApogee, days),
    SUN_EPICYCLE,
  );
}

/** The Moon's true (sidereal) longitude in degrees at days from the Kali epoch. */
export function moonLongitudeAt(days: number): number {
  return trueLongitude(
    meanLongitude(REVOLUTIONS.moon, days),
    meanLongitude(REVOLUTIONS.moonApogee, days),
    MOON_EPICYCLE,
  );
}

/** The Moon's elongation from the Sun, 0–360°, at an instant. */
export function elongation(ms: number): number {
  const days = ahargana(ms);
  return degrees360(moonLongitudeAt(days) - sunLongitudeAt(days));
}

/** The Sun's true longitude, 0–360°, at an instant. */
export function sunLongitude(ms: number): number {
  return sunLongitudeAt(ahargana(ms));
}

/** The Moon's true longitude, 0–360°, at an instant. */
export function moonLongitude(ms: number): number {
  return moonLongitudeAt(ahargana(ms));
}

/** Signed difference a − b folded into (−180°, 180°]. */
function angleBetween(a: number, b: number): number {
  const d = degrees360(a - b);
  return d > 180 ? d - 360 : d;
}

/**
 * The instant nearest `guessMs` at which `angle(t)` equals `target` degrees,
 * by Newton's steps on the angle's rate there. `rate` is a rough daily motion
 * in degrees, used only where the steps start.
 */
function solveAngle(angle: (ms: number) => number, target: number, guessMs: number): number {
  let t = guessMs;
  const probe = 60_000;
  for (let step = 0; step < 30; step += 1) {
    const off = angleBetween(angle(t), target);
    const perDay = (angleBetween(angle(t + probe), angle(t - probe)) / (2 * probe)) * DAY_MS;
    const move = (-off / perDay) * DAY_MS;
    t += move;
    if (Math.abs(move) < 5) break;
  }
  return t;
}

/** Mean daily gain of the Moon on the Sun, in degrees. */
const ELONGATION_PER_DAY = (360 * (REVOLUTIONS.moon - REVOLUTIONS.sun)) / CIVIL_DAYS;
const SUN_PER_DAY = (360 * REVOLUTIONS.sun) / CIVIL_DAYS;

/** The next instant after `fromMs` at which the elongation reaches `target` degrees. */
export function nextElongation(target: number, fromMs: number): number {
  const ahead = degrees360(target - elongation(fromMs));
  let t = solveAngle(elongation, target, fromMs + (ahead / ELONGATION_PER_DAY) * DAY_MS);
  // The true gain runs 10–15° a day: a start a hair past the line lands on it again.
  if (t <= fromMs) t = solveAngle(elongation, target, t + (360 / ELONGATION_PER_DAY) * DAY_MS);
  return t;
}

/** The last instant at or before `fromMs` at which the elongation was `target` degrees. */
export function previousElongation(target: number, fromMs: number): number {
  const behind = degrees360(elongation(fromMs) - target);
  let t = solveAngle(elongation, target, fromMs - (behind / ELONGATION_PER_DAY) * DAY_MS);
  if (t > fromMs) t = solveAngle(elongation, target, t - (360 / ELONGATION_PER_DAY) * DAY_MS);
  return t;
}

/** The next instant after `fromMs` at which the Sun enters a longitude of `target` degrees (a sankranti when a multiple of 30). */
export function nextSunLongitude(target: number, fromMs: number): number {
  const ahead = degrees360(target - sunLongitude(fromMs));
  let t = solveAngle(sunLongitude, target, fromMs + (ahead / SUN_PER_DAY) * DAY_MS);
  if (t <= fromMs) t = solveAngle(sunLongitude, target, t + (360 / SUN_PER_DAY) * DAY_MS);
  return t;
}
