// @vitest-environment happy-dom
import { act, renderHook, waitFor } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { setHostBridge } from '../shell';
import { FakeHost } from '../shell/testing';
import { watchTasks, watchTodayKey } from './hooks';

afterEach(() => {
  setHostBridge(undefined);
  vi.useRealTimers();
});

describe('view hooks', () => {
  it('watchTasks loads on mount and stops listening on unmount', async () => {
    const fake = new FakeHost();
    setHostBridge(fake.bridge('main'));
    fake.files.set('tasks.json', { tasks: [{ id: 'a', title: 'Plan', endDate: '2024-06-20', createdAt: 'x' }] });
    const { result, unmount } = renderHook(() => watchTasks());
    expect(result.current).toEqual({ tasks: [], isLoading: true });
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    expect(result.current.tasks.map((t) => t.title)).toEqual(['Plan']);
    unmount();
    expect(fake.callsOf('event.unlisten')).toEqual([{ event: 'tasks-changed' }]);
  });

  it('watchTodayKey follows the day and releases its timer on unmount', () => {
    setHostBridge(new FakeHost().bridge('tasks'));
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2024, 5, 14, 23, 59, 30));
    const { result, unmount } = renderHook(() => watchTodayKey());
    expect(result.current).toBe('2024-06-14');
    act(() => {
      vi.advanceTimersByTime(60_000);
    });
    expect(result.current).toBe('2024-06-15');
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});
