// @vitest-environment happy-dom
import { act, cleanup, renderHook } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Language } from '../bs';
import { useMinuteClock } from './useMinuteClock';

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2025, 3, 14, 23, 59, 30));
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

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

  it('stops its timer on unmount', () => {
    const { unmount } = mount({ language: 'en', timeFormat: '12', showWeekday: false });
    expect(vi.getTimerCount()).toBe(1);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});
