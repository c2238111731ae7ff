import { twelveHour } from '../chime';
import type { ClockZone } from '../zone';

/**
 * Status line for "Test hourly chime": the strikes are the hour on a
 * twelve-hour dial, in the zone the widget's clock follows.
 *
 * @example chimeMessage(new Date(2024, 0, 1, 13, 5)) // 'Chiming 1 time, then announcing.'
 */
export function chimeMessage(point: Date, zone: ClockZone = 'local'): string {
  const strikes = twelveHour(point, zone);
  return `Chiming ${strikes} ${strikes === 1 ? 'time' : 'times'}, then announcing.`;
}
