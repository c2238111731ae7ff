import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  announcementText,
  chimeHour,
  HourlyChimeScheduler,
  pickVoice,
  speak,
  speakNow,
  twelveHour,
} from './announce';
import {
  installFakeAudio,
  installFakeSpeech,
  removeAudio,
  removeSpeech,
  voice,
  type FakeAudio,
  type FakeSpeech,
} from './testing';

/** A local time on a day without a daylight-saving change in either hemisphere. */
function at(h: number, m = 0, s = 0, ms = 0): Date {
  return new Date(2024, 0, 15, h, m, s, ms);
}

function clock(): string {
  const d = new Date();
  const pad = (n: number, w = 2) => String(n).padStart(w, '0');
  return `${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}.${pad(d.getMilliseconds(), 3)}`;
}

let audio: FakeAudio;
let speech: FakeSpeech;

beforeEach(() => {
  vi.useFakeTimers();
  audio = installFakeAudio();
  speech = installFakeSpeech();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function oscillatorCount(): number {
  return audio.contexts[0]?.oscillators.length ?? 0;
}

describe('twelveHour and announcementText', () => {
  it.each([
    [0, 12, "It is 12 o'clock A M"],
    [1, 1, "It is 1 o'clock A M"],
    [11, 11, "It is 11 o'clock A M"],
    [12, 12, "It is 12 o'clock P M"],
    [13, 1, "It is 1 o'clock P M"],
    [23, 11, "It is 11 o'clock P M"],
  ])('%i:xx is %i on the dial: %s', (hour, dial, text) => {
    expect(twelveHour(at(hour, 59))).toBe(dial);
    expect(announcementText(at(hour, 59))).toBe(text);
  });
});

describe('chimeHour', () => {
  it.each([
    [13, 1, 1600, 1000, "It is 1 o'clock P M"],
    [2, 2, 2400, 1800, "It is 2 o'clock A M"],
    [15, 3, 3200, 2600, "It is 3 o'clock P M"],
    [6, 6, 5600, 5000, "It is 6 o'clock A M"],
    [0, 12, 10400, 9800, "It is 12 o'clock A M"],
    [12, 12, 10400, 9800, "It is 12 o'clock P M"],
  ])('at %i:00 strikes %i times, rings %i ms and speaks after %i ms', (hour, strikes, ringMs, speechMs, text) => {
    vi.setSystemTime(at(hour));
    const onRing = vi.fn();
    chimeHour(at(hour), onRing);

    expect(oscillatorCount()).toBe(strikes * 6);
    expect(onRing).toHaveBeenCalledExactlyOnceWith(ringMs);
    vi.advanceTimersByTime(speechMs - 1);
    expect(speech.spoken).toHaveLength(0);
    vi.advanceTimersByTime(1);
    expect(speech.texts()).toEqual([text]);
    expect(speech.spoken[0]).toMatchObject({ rate: 0.95, volume: 1 });
  });

  it('says the hour of the chime even when speaking falls in the next hour', () => {
    vi.setSystemTime(at(10, 59, 59, 500));
    chimeHour(at(10));
    vi.advanceTimersByTime(9000);
    expect(speech.texts()).toEqual(["It is 10 o'clock A M"]);
  });

  it('without audio speaks at once and shows no ringing', () => {
    removeAudio();
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const onRing = vi.fn();
    chimeHour(at(15), onRing);
    expect(speech.texts()).toEqual(["It is 3 o'clock P M"]);
    expect(onRing).not.toHaveBeenCalled();
    expect(vi.getTimerCount()).toBe(0);
  });

  it('without speech still rings', () => {
    removeSpeech();
    const onRing = vi.fn();
    chimeHour(at(4), onRing);
    expect(oscillatorCount()).toBe(24);
    expect(() => vi.runAllTimers()).not.toThrow();
    expect(onRing).toHaveBeenCalledWith(4000);
  });
});

describe('voices and speaking', () => {
  const enUsRemote = voice('Remote US', 'en-US', false);
  const deLocal = voice('Local DE', 'de-DE', true);
  const enGbLocal = voice('Local GB', 'en-GB', true);
  const frRemote = voice('Remote FR', 'fr-FR', false);

  it.each([
    ['a local English voice first', [enUsRemote, deLocal, enGbLocal], enGbLocal],
    ['else the first local voice', [enUsRemote, deLocal, frRemote], deLocal],
    ['else the first voice', [frRemote, enUsRemote], frRemote],
    ['else none', [], null],
  ])('picks %s', (_label, voices, expected) => {
    speech.voices = voices;
    expect(pickVoice()).toBe(expected);
  });

  it('speaks with the chosen voice, or the default voice when there is none', () => {
    expect(speak('one')).toBe(true);
    speech.voices = [deLocal];
    expect(speak('two')).toBe(true);
    expect(speech.spoken.map((u) => [u.text, u.voice])).toEqual([
      ['one', null],
      ['two', deLocal],
    ]);
  });

  it('speakNow cancels queued speech, then says the current hour', () => {
    vi.setSystemTime(at(15, 20));
    expect(speakNow()).toBe(true);
    expect(speech.log).toEqual(['cancel', "speak It is 3 o'clock P M"]);
  });

  it('reports no speech facility', () => {
    removeSpeech();
    expect(pickVoice()).toBeNull();
    expect(speak('hello')).toBe(false);
    expect(speakNow()).toBe(false);
  });
});

describe('HourlyChimeScheduler', () => {
  let chimes: string[];
  const record = (ms: number) => {
    chimes.push(`${clock()} ${ms}`);
  };

  beforeEach(() => {
    chimes = [];
  });

  it('does not chime at once when turned on, even in minute 0', () => {
    vi.setSystemTime(at(11, 0, 0, 500));
    const scheduler = new HourlyChimeScheduler(true, record);
    vi.advanceTimersByTime(3_599_499);
    expect(chimes).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(chimes).toEqual(['12:00:00.000 10400']);

    // Off and on again within the new hour: again nothing until the next one.
    vi.advanceTimersByTime(30_000);
    scheduler.setEnabled(false);
    scheduler.setEnabled(true);
    vi.advanceTimersByTime(3_569_999);
    expect(chimes).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(chimes).toEqual(['12:00:00.000 10400', '13:00:00.000 1600']);
    scheduler.stop();
  });

  it('re-arms an early firing for 250 ms and chimes in minute 0', () => {
    vi.setSystemTime(at(10, 20));
    const scheduler = new HourlyChimeScheduler(true, () => {
      throw new Error('replaced callback was used');
    });
    scheduler.setRingCallback(record);
    // The wall clock is stepped back 100 ms, so the timer due at 11:00 fires early.
    vi.advanceTimersByTime(1000);
    vi.setSystemTime(at(10, 20, 0, 900));
    vi.advanceTimersByTime(2_399_000);
    expect(clock()).toBe('10:59:59.900');
    expect(chimes).toEqual([]);

    vi.advanceTimersByTime(249);
    expect(chimes).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(chimes).toEqual(['11:00:00.150 9600']);
    expect(oscillatorCount()).toBe(66);
    vi.advanceTimersByTime(9000);
    expect(speech.texts()).toEqual(["It is 11 o'clock A M"]);
    scheduler.stop();
  });

  it('skips an hour whose firing comes late, and chimes the next', () => {
    vi.setSystemTime(at(10, 20));
    const scheduler = new HourlyChimeScheduler(true, record);
    vi.advanceTimersByTime(39 * 60_000);
    // Asleep for two minutes: the 11:00 timer fires at 11:02.
    vi.setSystemTime(at(11, 1));
    vi.advanceTimersByTime(60_000);
    expect(clock()).toBe('11:02:00.000');
    expect(chimes).toEqual([]);

    vi.advanceTimersByTime(58 * 60_000);
    expect(chimes).toEqual(['12:00:00.000 10400']);
    scheduler.stop();
  });

  it.each([
    ['while running', false],
    ['across turning it off and on', true],
  ])('does not chime a repeated hour twice when the clocks go back, %s', (_label, restart) => {
    vi.setSystemTime(at(0, 30));
    const scheduler = new HourlyChimeScheduler(true, record);
    vi.advanceTimersByTime(60 * 60_000);
    expect(chimes).toEqual(['01:00:00.000 1600']);

    // 01:30 becomes 00:30 again.
    vi.setSystemTime(at(0, 30));
    if (restart) {
      scheduler.setEnabled(false);
      scheduler.setEnabled(true);
    }
    vi.advanceTimersByTime(30 * 60_000);
    expect(clock()).toBe('01:00:00.000');
    expect(chimes).toHaveLength(1);
    expect(scheduler.lastAnnouncedHour).toBe(1);

    vi.advanceTimersByTime(60 * 60_000);
    expect(chimes).toEqual(['01:00:00.000 1600', '02:00:00.000 2400']);
    scheduler.stop();
  });

  // The wall clock jumps one second after the start (a resume from sleep, a
  // clock step); the host's clock-changed then calls rearm, or has not yet.
  it.each<[string, Date, Date, boolean, string[]]>([
    ['a stale timer landing in a later minute 0 does not ring it', at(10, 59, 30), at(13, 0, 5), false,
      ['14:00:00.000 2400']],
    ['waking in minute 0 rings that hour only at the next one', at(10, 59, 30), at(13, 0, 5), true,
      ['14:00:00.000 2400']],
    ['a jump to just before an hour rings that hour on time', at(10, 30), at(12, 59), true,
      ['13:00:00.000 1600', '14:00:00.000 2400']],
    ['a step into the first minute of the awaited hour rings it once, at once', at(10, 59), at(11, 0, 0, 500), true,
      ['11:00:00.500 9600', '12:00:00.000 10400', '13:00:00.000 1600', '14:00:00.000 2400']],
  ])('skips hours that passed: %s', (_label, start, jumpTo, clockChanged, expected) => {
    vi.setSystemTime(start);
    const scheduler = new HourlyChimeScheduler(true, record);
    vi.advanceTimersByTime(1000);
    vi.setSystemTime(jumpTo);
    if (clockChanged) scheduler.rearm();
    vi.advanceTimersByTime(at(14, 0, 30).getTime() - jumpTo.getTime());
    expect(chimes).toEqual(expected);
    scheduler.stop();
  });

  it('rearm does nothing while stopped', () => {
    const scheduler = new HourlyChimeScheduler(false, record);
    scheduler.rearm();
    expect(scheduler.running).toBe(false);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('stopping during a ring cancels speech but lets the bell ring on', () => {
    vi.setSystemTime(at(2, 30));
    const scheduler = new HourlyChimeScheduler(true, record);
    vi.advanceTimersByTime(30 * 60_000 + 500);
    expect(chimes).toEqual(['03:00:00.000 3200']);
    const oscs = audio.context().oscillators;
    expect(oscs).toHaveLength(18);

    scheduler.stop();
    expect(scheduler.running).toBe(false);
    expect(speech.log).toEqual(['cancel']);
    expect(oscs.every((o) => o.stopCalls.length === 1)).toBe(true);

    // The announcement already under way still comes; no later hour chimes.
    vi.advanceTimersByTime(2100);
    expect(speech.texts()).toEqual(["It is 3 o'clock A M"]);
    vi.advanceTimersByTime(3 * 60 * 60_000);
    expect(chimes).toHaveLength(1);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('asks for the voice list at start and on each change while running', () => {
    vi.setSystemTime(at(9, 10));
    const scheduler = new HourlyChimeScheduler(false);
    expect(speech.getVoicesCalls).toBe(0);
    scheduler.setEnabled(true);
    expect(speech.getVoicesCalls).toBe(1);
    speech.fireVoicesChanged();
    expect(speech.getVoicesCalls).toBe(2);

    scheduler.setEnabled(false);
    expect(speech.listenerCount).toBe(0);
    speech.fireVoicesChanged();
    expect(speech.getVoicesCalls).toBe(2);
    // Stopping twice cancels speech once.
    scheduler.setEnabled(false);
    expect(speech.log).toEqual(['cancel']);

    scheduler.setEnabled(true);
    scheduler.setEnabled(true);
    expect(speech.listenerCount).toBe(1);
    expect(vi.getTimerCount()).toBe(1);
    scheduler.stop();
  });

  it('runs without a speech facility', () => {
    removeSpeech();
    vi.setSystemTime(at(4, 59));
    const scheduler = new HourlyChimeScheduler(true, record);
    vi.advanceTimersByTime(60_000 + 5000);
    expect(chimes).toEqual(['05:00:00.000 4800']);
    expect(() => scheduler.stop()).not.toThrow();
  });
});

describe('HourlyChimeScheduler in Nepal time', () => {
  let savedZone: string | undefined;
  let chimes: string[];
  const record = (ms: number) => {
    chimes.push(`${clock()} ${ms}`);
  };

  // New York is 9 h 45 min behind Nepal: Nepal's hours fall at a quarter past.
  beforeEach(() => {
    savedZone = process.env.TZ;
    process.env.TZ = 'America/New_York';
    chimes = [];
  });
  afterEach(() => {
    if (savedZone === undefined) delete process.env.TZ;
    else process.env.TZ = savedZone;
  });

  const newYork = (h: number, m = 0) => new Date(2025, 3, 13, h, m);

  it("rings on Nepal's hour, with Nepal's hour, and not on the local one", () => {
    vi.setSystemTime(newYork(20, 0));
    const scheduler = new HourlyChimeScheduler(false, record);
    scheduler.setZone('nepal');
    scheduler.setEnabled(true);

    vi.advanceTimersByTime(15 * 60_000 - 1);
    expect(chimes).toEqual([]);
    vi.advanceTimersByTime(1);
    // 20:15 in New York is 06:00 in Nepal.
    expect(chimes).toEqual(['20:15:00.000 5600']);
    vi.advanceTimersByTime(5000);
    expect(speech.texts()).toEqual(["It is 6 o'clock A M"]);

    vi.advanceTimersByTime(60 * 60_000 - 5000);
    expect(chimes).toEqual(['20:15:00.000 5600', '21:15:00.000 6400']);
    scheduler.stop();
  });

  it('measures the wait again when the zone changes while it runs', () => {
    vi.setSystemTime(newYork(20, 5));
    const scheduler = new HourlyChimeScheduler(true, record);
    scheduler.setZone('nepal');
    vi.advanceTimersByTime(10 * 60_000);
    expect(chimes).toEqual(['20:15:00.000 5600']);

    scheduler.setZone('local');
    expect(vi.getTimerCount()).toBe(2); // the next check and the announcement
    vi.advanceTimersByTime(45 * 60_000);
    expect(chimes).toEqual(['20:15:00.000 5600', '21:00:00.000 8000']);
    scheduler.stop();
  });

  it("the one-shot chime and announcement follow Nepal's hour", () => {
    vi.setSystemTime(newYork(20, 30));
    chimeHour(new Date(), record, 'nepal');
    expect(chimes).toEqual(['20:30:00.000 5600']);
    expect(speakNow('nepal')).toBe(true);
    expect(speech.texts()).toEqual(["It is 6 o'clock A M"]);
    expect(twelveHour(newYork(13, 0), 'nepal')).toBe(10);
    expect(announcementText(newYork(13, 0), 'nepal')).toBe("It is 10 o'clock P M");
  });
});
