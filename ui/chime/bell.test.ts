import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getAudioContext, ringBell, ringOnce, type BellRing } from './bell';
import { installFakeAudio, removeAudio, type FakeAudio, type FakeOscillator } from './testing';

// Written out by hand rather than derived from the module's table.
const PARTIALS = [
  { hz: 525, gain: 0.16, lengthS: 1.6 },
  { hz: 1050, gain: 0.34, lengthS: 1.44 },
  { hz: 2100, gain: 0.18, lengthS: 0.88 },
  { hz: 2898, gain: 0.14, lengthS: 0.64 },
  { hz: 5670, gain: 0.08, lengthS: 0.352 },
  { hz: 9376.5, gain: 0.05, lengthS: 0.208 },
];

let audio: FakeAudio;

beforeEach(() => {
  audio = installFakeAudio('AudioContext', (ctx) => {
    ctx.currentTime = 5;
  });
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function ring(count?: number): BellRing {
  const handle = ringBell(count);
  if (!handle) throw new Error('expected a ring');
  return handle;
}

function expectStrike(oscs: FakeOscillator[], t: number, master: unknown): void {
  const ctx = audio.context();
  expect(oscs).toHaveLength(6);
  oscs.forEach((osc, i) => {
    const p = PARTIALS[i]!;
    expect(osc.type).toBe('sine');
    expect(osc.frequency.events).toEqual([{ kind: 'set', value: expect.closeTo(p.hz, 9), time: t }]);
    expect(osc.startTime).toBe(t);
    expect(osc.stopCalls).toEqual([expect.closeTo(t + p.lengthS + 0.05, 9)]);
    const env = ctx.envelopeOf(osc);
    expect(osc.outputs).toEqual([env]);
    expect(env.outputs).toEqual([master]);
    expect(env.gain.events).toEqual([
      { kind: 'set', value: 0, time: t },
      { kind: 'linear', value: p.gain, time: expect.closeTo(t + 0.004, 9) },
      { kind: 'exp', value: 0.0001, time: expect.closeTo(t + p.lengthS, 9) },
    ]);
  });
}

describe('ringBell schedule', () => {
  it('schedules one strike 20 ms after the call', () => {
    const handle = ring();
    const ctx = audio.context();

    expect(handle.durationS).toBe(1.6);
    expect(ctx.oscillators).toHaveLength(6);
    expect(ctx.gains).toHaveLength(7);
    const [master] = ctx.masters();
    expect(ctx.masters()).toHaveLength(1);
    expect(master!.gain.events).toEqual([{ kind: 'set', value: 0.9, time: 5.02 }]);
    expectStrike(ctx.oscillators, 5.02, master);
  });

  it('schedules twelve strikes 0.8 s apart, all at once', () => {
    const handle = ring(12);
    const ctx = audio.context();

    expect(handle.durationS).toBe(10.4);
    expect(ctx.oscillators).toHaveLength(72);
    expect(ctx.gains).toHaveLength(84);
    const times = ctx.strikeTimes();
    expect(times).toHaveLength(12);
    expect(times[0]).toBe(5.02);
    expect(times[11]! - times[0]!).toBeCloseTo(8.8, 9);

    const masters = ctx.masters();
    expect(masters).toHaveLength(12);
    times.forEach((t, k) => {
      expect(t).toBeCloseTo(5.02 + k * 0.8, 9);
      expect(masters[k]!.gain.events).toEqual([{ kind: 'set', value: 0.9, time: t }]);
      expectStrike(ctx.oscillators.slice(k * 6, k * 6 + 6), t, masters[k]);
    });
  });

  it.each([
    [0, 1, 1.6],
    [-3, 1, 1.6],
    [0.4, 1, 1.6],
    [Number.NaN, 1, 1.6],
    [2, 2, 2.4],
    [2.5, 3, 3.2],
    [5, 5, 4.8],
    [8, 8, 7.2],
    [12.4, 12, 10.4],
    [13, 12, 10.4],
  ])('count %s rings %i strikes lasting %s s', (count, strikes, durationS) => {
    const handle = ring(count);
    expect(audio.context().strikeTimes()).toHaveLength(strikes);
    expect(audio.context().oscillators).toHaveLength(strikes * 6);
    expect(handle.durationS).toBe(durationS);
  });

  it('keeps one context for the window and uses the older constructor when needed', () => {
    ring();
    ring(2);
    expect(audio.contexts).toHaveLength(1);
    expect(getAudioContext()).toBe(audio.contexts[0]);

    removeAudio();
    const webkit = installFakeAudio('webkitAudioContext');
    expect(ringOnce()).toBe(true);
    expect(webkit.contexts).toHaveLength(1);
  });
});

describe('ringBell cancel', () => {
  it('stops every strike at once, begun or not, and only once', () => {
    const handle = ring(12);
    const ctx = audio.context();
    handle.cancel();
    for (const osc of ctx.oscillators) expect(osc.stopCalls).toHaveLength(2);
    // A bare stop() means "now"; it also overrides a start still in the future.
    expect(ctx.oscillators.every((o) => o.stopCalls[1] === undefined)).toBe(true);

    handle.cancel();
    for (const osc of ctx.oscillators) expect(osc.stopCalls).toHaveLength(2);
  });

  it('ignores oscillators that have already stopped', () => {
    const handle = ring(3);
    const ctx = audio.context();
    const done = ctx.oscillators.slice(0, 6);
    for (const osc of done) osc.finish();
    expect(() => handle.cancel()).not.toThrow();
    for (const osc of ctx.oscillators.slice(6)) expect(osc.stopCalls).toHaveLength(2);
  });

  it('cancels each of two overlapping rings on its own', () => {
    const first = ring(4);
    audio.context().currentTime = 6;
    const second = ring(2);
    const ctx = audio.context();
    const firstOscs = ctx.oscillators.slice(0, 24);
    const secondOscs = ctx.oscillators.slice(24);
    expect(secondOscs[0]!.startTime).toBe(6.02);

    first.cancel();
    expect(firstOscs.every((o) => o.stopCalls.length === 2)).toBe(true);
    expect(secondOscs.every((o) => o.stopCalls.length === 1)).toBe(true);

    second.cancel();
    expect(secondOscs.every((o) => o.stopCalls.length === 2)).toBe(true);
  });

  it('disconnects each oscillator and envelope when it ends, and the strike once all have', () => {
    ring();
    const ctx = audio.context();
    const [master] = ctx.masters();
    const [first, ...rest] = ctx.oscillators;
    first!.finish();
    expect(first!.disconnects).toBe(1);
    expect(ctx.envelopeOf(first!).disconnects).toBe(1);
    expect(rest.every((o) => o.disconnects === 0)).toBe(true);
    expect(master!.disconnects).toBe(0);

    for (const osc of rest) osc.finish();
    expect(master!.disconnects).toBe(1);
  });
});

describe('ringBell context state and absence', () => {
  it('asks a suspended context to resume without waiting, and schedules anyway', async () => {
    audio = installFakeAudio('AudioContext', (ctx) => {
      ctx.state = 'suspended';
      ctx.resumeResult = () => Promise.reject(new Error('not allowed'));
    });
    const handle = ring(2);
    const ctx = audio.context();
    expect(ctx.resumeCalls).toBe(1);
    expect(ctx.oscillators).toHaveLength(12);
    expect(handle.durationS).toBe(2.4);
    // The refused resume must not surface as an unhandled rejection.
    await Promise.resolve();
  });

  it('leaves a running context alone', () => {
    ring();
    expect(audio.context().resumeCalls).toBe(0);
  });

  it('warns and gives no ring without any audio facility', () => {
    removeAudio();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    expect(ringBell(3)).toBeNull();
    expect(ringOnce()).toBe(false);
    expect(getAudioContext()).toBeNull();
    expect(warn).toHaveBeenCalledTimes(2);
    expect(warn).toHaveBeenCalledWith('[bell] Web Audio unavailable in this webview');
  });

  it('lets an error from creating the context reach the caller', () => {
    removeAudio();
    vi.stubGlobal('AudioContext', class {
      constructor() {
        throw new Error('no device');
      }
    });
    expect(() => ringBell()).toThrow('no device');
  });
});
