// @vitest-environment happy-dom
import { act, renderHook } from '@testing-library/preact';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { useRingIndicator } from './useRingIndicator';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

it('rings for the given length; a second ring restarts it with its own', () => {
  const { result, unmount } = renderHook(() => useRingIndicator());
  act(() => result.current[1](1600));
  expect(result.current[0]).toBe(true);
  act(() => {
    vi.advanceTimersByTime(1000);
  });
  act(() => result.current[1](3200));
  act(() => {
    vi.advanceTimersByTime(3199);
  });
  expect(result.current[0]).toBe(true);
  act(() => {
    vi.advanceTimersByTime(1);
  });
  expect(result.current[0]).toBe(false);
  act(() => result.current[1](2400));
  expect(vi.getTimerCount()).toBe(1);
  unmount();
  expect(vi.getTimerCount()).toBe(0);
});
