// @vitest-environment happy-dom
import { act, cleanup, renderHook } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Language } from '../bs';
import { setHostBridge } from '../shell';
import { FakeHost } from '../shell/testing';
import { useMinuteClock } from './useMinuteClock';

let host: FakeHost;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2025, 3, 14, 23, 59, 30));
  host = new FakeHost();
  setHostBridge(host.bridge('main'));
});

afterEach(() => {
  cleanup();
  setHostBridge(undefined);
  vi.useRealTimers();
});

/** Lets the bridge's pending promises (the event subscription) settle. */
async function settle() {
  await act(async () => {
    for (let i = 0; i < 10; i++) await Promise.resolve();
  });
}

interface Inputs {
  language: Language;
  timeFormat: string;
  showWeekday: boolean;
}

const mount = (initialProps: Inputs) =>
  renderHook(
    ({ language, timeFormat, showWeekday }: Inputs) =>
      useMinuteClock(language, timeFormat, showWeekday),
    { initialProps },
  );

describe('useMinuteClock', () => {
  it('ticks into the next minute and the next day', () => {
    const { result } = mount({ language: 'en', timeFormat: '12', showWeekday: true });
    expect(result.current).toMatchObject({
      time: '11:59',
      meridiem: 'PM',
      nepaliDate: 'Mon, Baisakh 1, 2082',
    });
    act(() => {
      vi.advanceTimersByTime(30_025);
    });
    expect(result.current.now).toEqual(new Date(2025, 3, 15, 0, 0, 0, 25));
    expect(result.current).toMatchObject({
      time: '12:00',
      meridiem: 'AM',
      nepaliDate: 'Tue, Baisakh 2, 2082',
    });
  });

  it('forms the texts again at once when an input changes', () => {
    const { result, rerender } = mount({ language: 'en', timeFormat: '12', showWeekday: false });
    const now = result.current.now;
    rerender({ language: 'np', timeFormat: '24', showWeekday: true });
    expect(result.current).toEqual({
      now,
      time: '२३:५९',
      meridiem: '',
      nepaliDate: 'सोम, बैशाख १, २०८२',
      zoneTag: '',
    });
  });

  it('reads the time again at once on the host\'s clock-changed, across midnight', async () => {
    const { result } = mount({ language: 'en', timeFormat: '12', showWeekday: true });
    await settle();
    vi.setSystemTime(new Date(2025, 3, 15, 12, 47, 10));
    act(() => host.hostEmit('clock-changed'));
    expect(result.current).toMatchObject({
      time: '12:47',
      meridiem: 'PM',
      nepaliDate: 'Tue, Baisakh 2, 2082',
    });
    expect(vi.getTimerCount()).toBe(1);
  });

  it('stops its timer and its listening on unmount', async () => {
    const { unmount } = mount({ language: 'en', timeFormat: '12', showWeekday: false });
    await settle();
    expect(vi.getTimerCount()).toBe(1);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
    expect(host.callsOf('event.unlisten')).toEqual([{ event: 'clock-changed' }]);
  });
});
