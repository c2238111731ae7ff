// @vitest-environment happy-dom
import { act, render } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setHostBridge } from '../shell';
import { FakeHost } from '../shell/testing';
import { useHourlyChime } from './useHourlyChime';
import { installFakeAudio, installFakeSpeech, type FakeSpeech } from './testing';

function Widget({ enabled, onRing }: { enabled: boolean; onRing: (ms: number) => void }) {
  useHourlyChime(enabled, onRing);
  return null;
}

let speech: FakeSpeech;
let host: FakeHost;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2024, 0, 15, 7, 30));
  installFakeAudio();
  speech = installFakeSpeech();
  host = new FakeHost();
  setHostBridge(host.bridge('main'));
});

afterEach(() => {
  setHostBridge(undefined);
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('useHourlyChime', () => {
  it('follows the flag, uses the latest callback and stops on unmount', () => {
    const first = vi.fn();
    const second = vi.fn();
    const view = render(<Widget enabled={false} onRing={first} />);
    expect(vi.getTimerCount()).toBe(0);

    view.rerender(<Widget enabled onRing={first} />);
    expect(speech.listenerCount).toBe(1);
    view.rerender(<Widget enabled onRing={second} />);
    vi.advanceTimersByTime(30 * 60_000);
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledWith(7200);

    view.unmount();
    expect(speech.listenerCount).toBe(0);
    vi.advanceTimersByTime(2 * 60 * 60_000);
    expect(second).toHaveBeenCalledTimes(1);
  });

  it('keeps the last announced hour while the flag is toggled', () => {
    const onRing = vi.fn();
    vi.setSystemTime(new Date(2024, 0, 15, 7, 59));
    const view = render(<Widget enabled onRing={onRing} />);
    vi.advanceTimersByTime(60_000);
    expect(onRing).toHaveBeenCalledTimes(1);

    // The clocks go back an hour while the chime is off.
    vi.setSystemTime(new Date(2024, 0, 15, 7, 59));
    view.rerender(<Widget enabled={false} onRing={onRing} />);
    view.rerender(<Widget enabled onRing={onRing} />);
    vi.advanceTimersByTime(60_000);
    expect(onRing).toHaveBeenCalledTimes(1);
    view.unmount();
  });

  it('waits for the next hour afresh on the host\'s clock-changed', async () => {
    const onRing = vi.fn();
    const view = render(<Widget enabled onRing={onRing} />);
    await act(async () => {
      for (let i = 0; i < 10; i++) await Promise.resolve();
    });
    // Woken at 08:59: the timer armed at 07:30 would fire at 09:29 and miss 09:00.
    vi.setSystemTime(new Date(2024, 0, 15, 8, 59));
    act(() => host.hostEmit('clock-changed'));
    vi.advanceTimersByTime(60_000);
    expect(onRing).toHaveBeenCalledWith(8000);
    view.unmount();
    expect(host.callsOf('event.unlisten')).toEqual([{ event: 'clock-changed' }]);
  });
});
