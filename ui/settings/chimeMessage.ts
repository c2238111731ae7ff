import { twelveHour } from '../chime';

/**
 * Status line for "Test hourly chime": the strikes are the hour on a
 * twelve-hour dial.
 *
 * @example chimeMessage(new Date(2024, 0, 1, 13, 5)) // 'Chiming 1 time, then announcing.'
 */
export function chimeMessage(point: Date): string {
  const strikes = twelveHour(point);
  return `Chiming ${strikes} ${strikes === 1 ? 'time' : 'times'}, then announcing.`;
}
