import {
  BELL_ATTACK_S,
  BELL_BASE_FREQUENCY_HZ,
  BELL_FLOOR,
  BELL_MASTER_GAIN,
  BELL_RING_S,
  BELL_STOP_MARGIN_S,
  bellPartials,
} from './bell';

/**
 * The envelope of one partial at `s` seconds after the strike, following the
 * Web Audio automation rules for the events that `scheduleStrike` sets.
 */
export function partialEnvelope(gain: number, lengthS: number, s: number): number {
  if (s < 0) return 0;
  if (s < BELL_ATTACK_S) return (gain * s) / BELL_ATTACK_S;
  if (s < lengthS) {
    return gain * Math.pow(BELL_FLOOR / gain, (s - BELL_ATTACK_S) / (lengthS - BELL_ATTACK_S));
  }
  return BELL_FLOOR;
}

/**
 * The signal of one strike beginning at time 0, sampled at `sampleRate` for
 * `durationS` seconds: the yardstick for what the audio engine renders.
 */
export function renderStrikeReference(sampleRate: number, durationS: number): Float64Array {
  const frames = Math.max(0, Math.round(sampleRate * durationS));
  const out = new Float64Array(frames);
  for (const partial of bellPartials) {
    const length = BELL_RING_S * partial.decay;
    const omega = 2 * Math.PI * BELL_BASE_FREQUENCY_HZ * partial.ratio;
    const stopS = length + BELL_STOP_MARGIN_S;
    for (let i = 0; i < frames; i += 1) {
      const s = i / sampleRate;
      if (s >= stopS) break;
      out[i] += BELL_MASTER_GAIN * partialEnvelope(partial.gain, length, s) * Math.sin(omega * s);
    }
  }
  return out;
}
