import { deltat, moonposition, nutation, planetposition, sidereal, solar } from 'astronomia';
import vsop87Bearth from 'astronomia/data/vsop87Bearth';

// An independent reckoning of the tithi at Kathmandu's sunrise, for tests and
// the sweep only: Meeus's algorithms (astronomia: the moon from ELP-2000/82's
// main terms, the sun from full VSOP87, IAU 1980 nutation, Meeus's ΔT) and a
// sunrise found by bisection on the sun's altitude: the sky, where the program
// reckons by the Surya Siddhanta and a low-precision sun.

const DEG = Math.PI / 180;
const LATITUDE = 27.7172 * DEG;
const LONGITUDE = 85.324; // degrees east
const NEPAL_OFFSET_MS = (5 * 60 + 45) * 60_000;
const DAY_MS = 86_400_000;
const JD_UNIX_EPOCH = 2440587.5;
/** Upper limb on the horizon: 34' of refraction and 16' of semi-diameter. */
const SUNRISE_ALTITUDE = -(50 / 60) * DEG;

const earth = new planetposition.Planet(vsop87Bearth);

const julianDay = (ms: number) => ms / DAY_MS + JD_UNIX_EPOCH;

function ephemerisDay(ms: number): number {
  const year = new Date(ms).getUTCFullYear() + new Date(ms).getUTCMonth() / 12;
  return julianDay(ms) + deltat.deltaT(year) / 86_400;
}

function sunAltitude(ms: number): number {
  const { ra, dec } = solar.apparentEquatorial(ephemerisDay(ms));
  const siderealSeconds = sidereal.apparent(julianDay(ms));
  const hourAngle = (siderealSeconds / 240 + LONGITUDE) * DEG - ra;
  return Math.asin(Math.sin(LATITUDE) * Math.sin(dec) + Math.cos(LATITUDE) * Math.cos(dec) * Math.cos(hourAngle));
}

/** Sunrise at Kathmandu on an AD civil day in Nepal, by bisection between 03:00 and 09:00 Nepal time. */
export function independentSunrise(year: number, month: number, day: number): Date {
  const midnight = Date.UTC(year, month - 1, day) - NEPAL_OFFSET_MS;
  let low = midnight + 3 * 3_600_000;
  let high = midnight + 9 * 3_600_000;
  while (high - low > 100) {
    const middle = (low + high) / 2;
    if (sunAltitude(middle) < SUNRISE_ALTITUDE) low = middle;
    else high = middle;
  }
  return new Date((low + high) / 2);
}

/** The moon's apparent elongation from the sun in degrees, 0–360. */
export function independentElongation(instant: Date): number {
  const jde = ephemerisDay(instant.getTime());
  const moon = moonposition.position(jde).lon + nutation.nutation(jde)[0];
  const sun = solar.apparentVSOP87(earth, jde).lon;
  const degrees = (moon - sun) / DEG;
  return ((degrees % 360) + 360) % 360;
}
