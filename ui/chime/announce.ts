// The hourly chime: the bell strikes the hour of a 12-hour dial and a system
// voice says the time shortly before the ringing ends.

import { wallClock, type ClockZone } from '../zone';
import { ringBell } from './bell';

/** Called with the ringing time in milliseconds when a chime starts ringing. */
export type RingCallback = (durationMs: number) => void;

export const SPEECH_RATE = 0.95;
export const SPEECH_VOLUME = 1;
/** The voice begins this long before the bell's ringing time ends. */
export const SPEECH_LEAD_MS = 600;
export const HOUR_MS = 3_600_000;
export const MIN_CHECK_DELAY_MS = 250;

/** The hour of `t` in the zone as a 12-hour dial shows it: 1 to 12, midnight and noon giving 12. */
export function twelveHour(t: Date, zone: ClockZone = 'local'): number {
  const h = wallClock(t, zone).hours % 12;
  return h === 0 ? 12 : h;
}

/** The English sentence for the hour of `t` in the zone, spelt for a speech engine. */
export function announcementText(t: Date, zone: ClockZone = 'local'): string {
  const meridiem = wallClock(t, zone).hours < 12 ? 'A M' : 'P M';
  return `It is ${twelveHour(t, zone)} o'clock ${meridiem}`;
}

interface SpeechFacility {
  synth: SpeechSynthesis;
  Utterance: typeof SpeechSynthesisUtterance;
}

// Read at call time: the web view may lack it, and tests put in a fake.
function speechFacility(): SpeechFacility | null {
  const scope = globalThis as {
    speechSynthesis?: SpeechSynthesis;
    SpeechSynthesisUtterance?: typeof SpeechSynthesisUtterance;
  };
  if (!scope.speechSynthesis || typeof scope.SpeechSynthesisUtterance !== 'function') return null;
  return { synth: scope.speechSynthesis, Utterance: scope.SpeechSynthesisUtterance };
}

/** A local English voice, else any local voice, else the first; null leaves the default. */
export function pickVoice(): SpeechSynthesisVoice | null {
  const voices = speechFacility()?.synth.getVoices() ?? [];
  return (
    voices.find((v) => v.localService && v.lang.startsWith('en')) ??
    voices.find((v) => v.localService) ??
    voices[0] ??
    null
  );
}

/** How an utterance ended: null once spoken, else the engine's error ("synthesis-failed", "not-allowed", …). */
export type SpeechDone = (error: string | null) => void;

/**
 * Queues `text` for speaking; false when the web view has no speech facility.
 * `done`, when given, hears how the utterance ended, once.
 */
export function speak(text: string, done?: SpeechDone): boolean {
  const facility = speechFacility();
  if (!facility) return false;
  const utterance = new facility.Utterance(text);
  const voice = pickVoice();
  if (voice) utterance.voice = voice;
  utterance.rate = SPEECH_RATE;
  utterance.volume = SPEECH_VOLUME;
  if (done) {
    let told = false;
    const tell = (error: string | null) => {
      if (told) return;
      told = true;
      done(error);
    };
    utterance.onend = () => tell(null);
    utterance.onerror = (event) => tell(event.error);
  }
  facility.synth.speak(utterance);
  return true;
}

/** Cancels queued speech and says the current hour in the zone; false without a speech facility. */
export function speakNow(zone: ClockZone = 'local', done?: SpeechDone): boolean {
  speechFacility()?.synth.cancel();
  return speak(announcementText(new Date(), zone), done);
}

/**
 * Rings the hour of `t` and says it 600 ms before the ringing ends; without
 * audio it says it at once and `onRing` is not called. The spoken hour is that
 * of `t`, not of the moment of speaking.
 */
export function chimeHour(t: Date = new Date(), onRing?: RingCallback, zone: ClockZone = 'local'): void {
  const ring = ringBell(twelveHour(t, zone));
  if (!ring) {
    speak(announcementText(t, zone));
    return;
  }
  const durationMs = ring.durationS * 1000;
  onRing?.(durationMs);
  setTimeout(() => {
    speak(announcementText(t, zone));
  }, Math.max(0, durationMs - SPEECH_LEAD_MS));
}

/** Milliseconds from `now` to the next whole hour in the zone, at least 250. */
export function delayToNextHour(now: Date, zone: ClockZone = 'local'): number {
  const { minutes, seconds, milliseconds } = wallClock(now, zone);
  const into = minutes * 60_000 + seconds * 1000 + milliseconds;
  return Math.max(MIN_CHECK_DELAY_MS, HOUR_MS - into);
}

/**
 * Whether `now` lies within the minute after `due`, the moment a check was
 * armed for (allowing for the 250 ms least delay).
 */
function isDue(due: number, now: Date): boolean {
  const late = now.getTime() - due;
  return late >= -MIN_CHECK_DELAY_MS && late < 60_000;
}

interface SchedulerRun {
  stopped: boolean;
  timer: ReturnType<typeof setTimeout> | undefined;
  /** When (ms since the epoch) the pending timer is due: the next whole hour. */
  due: number;
  synth: SpeechSynthesis | undefined;
  onVoicesChanged: () => void;
}

/**
 * Chimes each whole hour of its zone (local unless told) while enabled. The owner (the widget view)
 * keeps one instance for its whole life, so the last announced hour outlives
 * turning the chime off and on: a repeated hour after the clocks go back is
 * not chimed twice.
 */
export class HourlyChimeScheduler {
  /** Read at each chime, so a new one takes effect without a restart. */
  onRing: RingCallback | undefined;
  private lastHour: number | null = null;
  private run: SchedulerRun | null = null;
  private zone: ClockZone = 'local';

  constructor(enabled = false, onRing?: RingCallback) {
    this.onRing = onRing;
    if (enabled) this.start();
  }

  get running(): boolean {
    return this.run !== null;
  }

  /** The hour (0–23, in the zone of its time) of the last chime started, or null. */
  get lastAnnouncedHour(): number | null {
    return this.lastHour;
  }

  setRingCallback(onRing: RingCallback | undefined): void {
    this.onRing = onRing;
  }

  /**
   * Chimes the hours of this zone from now on. Nepal's hours fall at another
   * minute than most local ones, so a pending wait is measured again.
   */
  setZone(zone: ClockZone): void {
    if (zone === this.zone) return;
    this.zone = zone;
    this.rearm();
  }

  setEnabled(enabled: boolean): void {
    if (enabled) this.start();
    else this.stop();
  }

  start(): void {
    if (this.run) return;
    const synth = speechFacility()?.synth;
    const run: SchedulerRun = {
      stopped: false,
      timer: undefined,
      due: 0,
      synth,
      // Some engines fill the voice list only after being asked for it.
      onVoicesChanged: () => {
        synth?.getVoices();
      },
    };
    this.run = run;
    if (synth) {
      synth.getVoices();
      synth.addEventListener('voiceschanged', run.onVoicesChanged);
    }
    this.arm(run);
  }

  /** Stops checking and silences speech; a bell already ringing rings on. */
  stop(): void {
    const run = this.run;
    if (!run) return;
    this.run = null;
    run.stopped = true;
    clearTimeout(run.timer);
    run.timer = undefined;
    if (run.synth) {
      run.synth.removeEventListener('voiceschanged', run.onVoicesChanged);
      run.synth.cancel();
    }
  }

  /**
   * Waits for the next whole hour afresh, for when the wall clock moved under
   * the pending timer (resume, clock step, new zone); the hours that passed
   * meanwhile are not rung.
   */
  rearm(): void {
    const run = this.run;
    if (!run) return;
    clearTimeout(run.timer);
    run.timer = undefined;
    // The hour the timer waited for has only just begun: check it now, as the
    // timer would have.
    if (isDue(run.due, new Date())) this.check(run);
    else this.arm(run);
  }

  private arm(run: SchedulerRun): void {
    const now = new Date();
    const delay = delayToNextHour(now, this.zone);
    run.due = now.getTime() + delay;
    run.timer = setTimeout(() => this.check(run), delay);
  }

  private check(run: SchedulerRun): void {
    run.timer = undefined;
    if (run.stopped) return;
    const now = new Date();
    const { hours, minutes } = wallClock(now, this.zone);
    // Minute 0 of the hour this timer waited for only: an early firing
    // re-arms for the rest of the hour; a late one (after sleep, or after the
    // wall clock jumped past later hours) lets those hours pass.
    if (isDue(run.due, now) && minutes === 0 && hours !== this.lastHour) {
      this.lastHour = hours;
      chimeHour(now, this.onRing, this.zone);
    }
    this.arm(run);
  }
}
