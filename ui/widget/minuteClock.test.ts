import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MinuteClock, msUntilNextMinute, type ClockTimers } from './minuteClock';

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('msUntilNextMinute', () => {
  it.each([
    [59, 990, 35],
    [0, 0, 60_025],
    [30, 500, 29_525],
    [59, 999, 26],
  ])('at hh:mm:%d.%d waits %d ms', (seconds, ms, delay) => {
    expect(msUntilNextMinute(new Date(2025, 3, 14, 10, 15, seconds, ms))).toBe(delay);
  });
});

describe('MinuteClock', () => {
  it('reads now on start, then 25 ms after each minute boundary', () => {
    vi.setSystemTime(new Date(2025, 3, 14, 10, 15, 59, 990));
    const ticks: Date[] = [];
    const clock = new MinuteClock((now) => ticks.push(now));
    clock.start();
    expect(ticks).toEqual([new Date(2025, 3, 14, 10, 15, 59, 990)]);
    expect(vi.getTimerCount()).toBe(1);

    vi.advanceTimersByTime(34);
    expect(ticks).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(clock.now).toEqual(new Date(2025, 3, 14, 10, 16, 0, 25));
    vi.advanceTimersByTime(60_000);
    expect(clock.now).toEqual(new Date(2025, 3, 14, 10, 17, 0, 25));
    expect(ticks).toHaveLength(3);
    expect(vi.getTimerCount()).toBe(1);
    clock.stop();
  });

  it('started on a boundary waits a whole minute and 25 ms', () => {
    vi.setSystemTime(new Date(2025, 3, 14, 10, 15, 0, 0));
    const onTick = vi.fn();
    const clock = new MinuteClock(onTick);
    clock.start();
    vi.advanceTimersByTime(60_024);
    expect(onTick).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1);
    expect(onTick).toHaveBeenCalledTimes(2);
    clock.stop();
  });

  it('re-arms for the same boundary when a timer fires early', () => {
    // A timer host whose first timer fires 40 ms early; later ones are on time.
    let time = new Date(2025, 3, 14, 10, 15, 30).getTime();
    const early = [40];
    const delays: number[] = [];
    let pending: (() => void) | undefined;
    const timers: ClockTimers = {
      now: () => new Date(time),
      setTimeout: (callback, ms) => {
        delays.push(ms);
        pending = () => {
          time += ms - (early.shift() ?? 0);
          callback();
        };
        return delays.length;
      },
      clearTimeout: () => {
        pending = undefined;
      },
    };
    const ticks: Date[] = [];
    const clock = new MinuteClock((now) => ticks.push(now), timers);
    clock.start();
    pending?.();
    expect(ticks[1]).toEqual(new Date(2025, 3, 14, 10, 15, 59, 985));
    pending?.();
    expect(ticks[2]).toEqual(new Date(2025, 3, 14, 10, 16, 0, 25));
    expect(delays).toEqual([30_025, 40, 60_000]);
    clock.stop();
    expect(pending).toBeUndefined();
  });

  it('holds no timer once stopped, and a second start arms only one', () => {
    const onTick = vi.fn();
    const clock = new MinuteClock(onTick);
    clock.start();
    clock.start();
    expect(vi.getTimerCount()).toBe(1);
    clock.stop();
    expect(vi.getTimerCount()).toBe(0);
    vi.advanceTimersByTime(5 * 60_000);
    expect(onTick).toHaveBeenCalledTimes(1);
    clock.stop();
    clock.start();
    expect(vi.getTimerCount()).toBe(1);
    clock.stop();
  });

  it('on refresh after the wall clock jumped, reads the time and re-arms one timer', () => {
    vi.setSystemTime(new Date(2025, 3, 14, 10, 0, 30));
    const ticks: Date[] = [];
    const clock = new MinuteClock((now) => ticks.push(now));
    clock.start();
    // Resume from sleep: the wall clock moves on, the pending timer does not.
    vi.advanceTimersByTime(1000);
    vi.setSystemTime(new Date(2025, 3, 14, 12, 47, 10));
    clock.refresh();
    expect(clock.now).toEqual(new Date(2025, 3, 14, 12, 47, 10));
    expect(vi.getTimerCount()).toBe(1);

    // The old timer (due 29 s on) is gone; the next tick is 25 ms after 12:48.
    vi.advanceTimersByTime(50_024);
    expect(ticks).toHaveLength(2);
    vi.advanceTimersByTime(1);
    expect(ticks[2]).toEqual(new Date(2025, 3, 14, 12, 48, 0, 25));
    expect(vi.getTimerCount()).toBe(1);

    clock.stop();
    clock.refresh();
    expect(vi.getTimerCount()).toBe(0);
    expect(ticks).toHaveLength(3);
  });

  it('stopping from inside the tick leaves nothing pending', () => {
    const clock: MinuteClock = new MinuteClock(() => clock.stop());
    clock.start();
    expect(vi.getTimerCount()).toBe(0);
  });
});
