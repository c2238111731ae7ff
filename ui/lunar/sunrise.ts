// Sunrise and sunset at Kathmandu as an almanac prints them: the Sun's upper
// limb on a sea-level horizon with standard refraction. The Sun's place from
// Meeus's low-precision theory (about 0.01°, a few seconds of sunrise), so no
// ephemeris has to ship. Instants are milliseconds of UTC.

/** Kathmandu at sea level. */
export const KATHMANDU = Object.freeze({ latitude: 27.7172, longitude: 85.324 });

const DEG = Math.PI / 180;
const DAY_MS = 86_400_000;
const HOUR_MS = 3_600_000;
const JD_UNIX_EPOCH = 2440587.5;
const NEPAL_OFFSET_MS = (5 * 60 + 45) * 60_000;
/** Upper limb on the horizon: 34′ of refraction and 16′ of semi-diameter. */
const HORIZON = -(50 / 60) * DEG;
const LATITUDE = KATHMANDU.latitude * DEG;

function sunAltitude(ms: number): number {
  const jd = ms / DAY_MS + JD_UNIX_EPOCH;
  const t = (jd - 2451545) / 36525;
  const meanLongitude = 280.46646 + t * (36000.76983 + t * 0.0003032);
  const anomaly = (357.52911 + t * (35999.05029 - t * 0.0001537)) * DEG;
  const centre =
    (1.914602 - t * (0.004817 + t * 0.000014)) * Math.sin(anomaly) +
    (0.019993 - t * 0.000101) * Math.sin(2 * anomaly) +
    0.000289 * Math.sin(3 * anomaly);
  const node = (125.04 - 1934.136 * t) * DEG;
  const apparent = (meanLongitude + centre - 0.00569 - 0.00478 * Math.sin(node)) * DEG;
  const obliquity = (23.439291 - t * (0.0130042 + t * (1.64e-7 - t * 5.04e-7)) + 0.00256 * Math.cos(node)) * DEG;
  const rightAscension = Math.atan2(Math.cos(obliquity) * Math.sin(apparent), Math.cos(apparent));
  const declination = Math.asin(Math.sin(obliquity) * Math.sin(apparent));
  const sidereal = 280.46061837 + 360.98564736629 * (jd - 2451545) + t * t * (0.000387933 - t / 38_710_000);
  const hourAngle = (sidereal + KATHMANDU.longitude) * DEG - rightAscension;
  return Math.asin(
    Math.sin(LATITUDE) * Math.sin(declination) + Math.cos(LATITUDE) * Math.cos(declination) * Math.cos(hourAngle),
  );
}

/** The instant in [low, high] at which the Sun's upper limb crosses the horizon, rising or setting. */
function crossing(low: number, high: number, rising: boolean): number {
  let a = low;
  let b = high;
  while (b - a > 50) {
    const middle = (a + b) / 2;
    if (sunAltitude(middle) < HORIZON === rising) a = middle;
    else b = middle;
  }
  return Math.round((a + b) / 2);
}

/** Midnight in Nepal that begins a civil day (days since 1970-01-01). */
function nepalMidnight(dayNumber: number): number {
  return dayNumber * DAY_MS - NEPAL_OFFSET_MS;
}

/** Sunrise at Kathmandu on a civil day in Nepal; it always falls between 05:00 and 07:30. */
export function sunriseOf(dayNumber: number): number {
  const midnight = nepalMidnight(dayNumber);
  return crossing(midnight + 3 * HOUR_MS, midnight + 9 * HOUR_MS, true);
}

/** Sunset at Kathmandu on a civil day in Nepal; it always falls between 17:00 and 19:15. */
export function sunsetOf(dayNumber: number): number {
  const midnight = nepalMidnight(dayNumber);
  return crossing(midnight + 15 * HOUR_MS, midnight + 21 * HOUR_MS, false);
}
