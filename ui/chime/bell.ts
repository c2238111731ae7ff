// A struck bell made of six sine partials, scheduled whole on the audio clock
// so that no page timer takes part in the ringing.

export interface BellPartial {
  /** Frequency as a multiple of the base frequency. */
  readonly ratio: number;
  /** Peak gain of the partial's envelope. */
  readonly gain: number;
  /** Ring time as a fraction of the ring length. */
  readonly decay: number;
}

export const bellPartials: readonly BellPartial[] = Object.freeze([
  { ratio: 0.5, gain: 0.16, decay: 1 },
  { ratio: 1, gain: 0.34, decay: 0.9 },
  { ratio: 2, gain: 0.18, decay: 0.55 },
  { ratio: 2.76, gain: 0.14, decay: 0.4 },
  { ratio: 5.4, gain: 0.08, decay: 0.22 },
  { ratio: 8.93, gain: 0.05, decay: 0.13 },
].map((p) => Object.freeze(p)));

export const BELL_BASE_FREQUENCY_HZ = 1050;
export const BELL_RING_S = 1.6;
export const BELL_SPACING_S = 0.8;
export const BELL_MASTER_GAIN = 0.9;
export const BELL_ATTACK_S = 0.004;
export const BELL_FLOOR = 0.0001;
export const BELL_STOP_MARGIN_S = 0.05;
export const BELL_START_DELAY_S = 0.02;
export const BELL_MIN_STRIKES = 1;
export const BELL_MAX_STRIKES = 12;

export const BELL_UNAVAILABLE_WARNING = '[bell] Web Audio unavailable in this webview';

export interface BellRing {
  /** Ringing time from the first strike, without the start delay and stop margin. */
  readonly durationS: number;
  /** Silences every strike of this ring, begun or not; later calls do nothing. */
  cancel(): void;
}

type AudioContextConstructor = new () => AudioContext;

// One context per window, kept for the window's life: browsers limit how many
// may exist, and a fresh one would start suspended again.
let sharedContext: AudioContext | null = null;

function audioContextConstructor(): AudioContextConstructor | undefined {
  const scope = globalThis as {
    AudioContext?: AudioContextConstructor;
    webkitAudioContext?: AudioContextConstructor;
  };
  if (typeof scope.AudioContext === 'function') return scope.AudioContext;
  if (typeof scope.webkitAudioContext === 'function') return scope.webkitAudioContext;
  return undefined;
}

/** The window's audio context, created on first use; null without Web Audio. */
export function getAudioContext(): AudioContext | null {
  if (sharedContext) return sharedContext;
  const Ctor = audioContextConstructor();
  if (!Ctor) return null;
  sharedContext = new Ctor();
  return sharedContext;
}

/** Tests only: drops the kept context so the next call builds a new one. */
export function forgetAudioContext(): void {
  sharedContext = null;
}

/** Schedules one strike at context time `t`, appending its oscillators to `oscillators`. */
export function scheduleStrike(
  ctx: BaseAudioContext,
  t: number,
  oscillators: OscillatorNode[],
): void {
  const master = ctx.createGain();
  master.gain.setValueAtTime(BELL_MASTER_GAIN, t);
  master.connect(ctx.destination);

  let ended = 0;
  for (const partial of bellPartials) {
    const length = BELL_RING_S * partial.decay;

    const osc = ctx.createOscillator();
    osc.type = 'sine';
    // WebKit plays the default frequency until the render block that holds t;
    // setting the value first keeps a mid-block start at the partial's pitch.
    osc.frequency.value = BELL_BASE_FREQUENCY_HZ * partial.ratio;
    osc.frequency.setValueAtTime(BELL_BASE_FREQUENCY_HZ * partial.ratio, t);

    const envelope = ctx.createGain();
    envelope.gain.setValueAtTime(0, t);
    envelope.gain.linearRampToValueAtTime(partial.gain, t + BELL_ATTACK_S);
    envelope.gain.exponentialRampToValueAtTime(BELL_FLOOR, t + length);

    osc.connect(envelope);
    envelope.connect(master);

    osc.addEventListener('ended', () => {
      osc.disconnect();
      envelope.disconnect();
      // The master stage has nothing left to carry once all partials are done.
      ended += 1;
      if (ended === bellPartials.length) master.disconnect();
    }, { once: true });

    osc.start(t);
    osc.stop(t + length + BELL_STOP_MARGIN_S);
    oscillators.push(osc);
  }
}

function strikeCount(count: number): number {
  const n = Math.round(count);
  if (Number.isNaN(n) || n === 0) return BELL_MIN_STRIKES;
  return Math.min(BELL_MAX_STRIKES, Math.max(BELL_MIN_STRIKES, n));
}

/** Rings `count` strikes (rounded, held to 1..12); null when there is no audio. */
export function ringBell(count = 1): BellRing | null {
  const ctx = getAudioContext();
  if (!ctx) {
    console.warn(BELL_UNAVAILABLE_WARNING);
    return null;
  }

  if (ctx.state === 'suspended') {
    // Strikes go on the context's clock now and sound once it runs.
    try {
      void ctx.resume().catch(() => undefined);
    } catch {
      // A refused resume leaves the strikes silent; nothing to report.
    }
  }

  const n = strikeCount(count);
  const t0 = ctx.currentTime + BELL_START_DELAY_S;
  const oscillators: OscillatorNode[] = [];
  for (let k = 0; k < n; k += 1) scheduleStrike(ctx, t0 + k * BELL_SPACING_S, oscillators);

  let cancelled = false;
  return {
    // Rounded to whole milliseconds so that 2 strikes give 2.4, not 2.4000000000000004.
    durationS: Math.round(((n - 1) * BELL_SPACING_S + BELL_RING_S) * 1000) / 1000,
    cancel() {
      if (cancelled) return;
      cancelled = true;
      for (const osc of oscillators) {
        try {
          osc.stop();
        } catch {
          // Already stopped.
        }
      }
    },
  };
}

/** Rings a single strike; false when there is no audio. */
export function ringOnce(): boolean {
  return ringBell(1) !== null;
}
