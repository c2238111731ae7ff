export {
  bellPartials,
  getAudioContext,
  scheduleStrike,
  ringBell,
  ringOnce,
  BELL_BASE_FREQUENCY_HZ,
  BELL_RING_S,
  BELL_SPACING_S,
  BELL_MASTER_GAIN,
  BELL_ATTACK_S,
  BELL_FLOOR,
  BELL_STOP_MARGIN_S,
  BELL_START_DELAY_S,
  BELL_MIN_STRIKES,
  BELL_MAX_STRIKES,
  BELL_UNAVAILABLE_WARNING,
} from './bell';
export type { BellPartial, BellRing } from './bell';
export {
  twelveHour,
  announcementText,
  pickVoice,
  speak,
  speakNow,
  chimeHour,
  delayToNextHour,
  HourlyChimeScheduler,
  SPEECH_RATE,
  SPEECH_VOLUME,
  SPEECH_LEAD_MS,
} from './announce';
export type { RingCallback } from './announce';
export { useHourlyChime } from './useHourlyChime';
export { renderStrikeReference } from './reference';
