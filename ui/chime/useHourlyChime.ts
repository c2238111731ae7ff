import { useEffect, useRef } from 'preact/hooks';
import { onClockChanged } from '../shell';
import type { ClockZone } from '../zone';
import { HourlyChimeScheduler, type RingCallback } from './announce';

/**
 * Runs the hourly chime while `enabled` is on. One scheduler lives as long as
 * the view, so its last announced hour survives the setting being toggled;
 * the host's "clock-changed" makes it wait for the next hour afresh.
 */
export function useHourlyChime(enabled: boolean, onRing?: RingCallback, zone: ClockZone = 'local'): void {
  const ref = useRef<HourlyChimeScheduler | null>(null);
  if (ref.current === null) ref.current = new HourlyChimeScheduler(false, onRing);
  const scheduler = ref.current;

  useEffect(() => {
    scheduler.setRingCallback(onRing);
  }, [scheduler, onRing]);

  useEffect(() => {
    scheduler.setZone(zone);
  }, [scheduler, zone]);

  useEffect(() => {
    scheduler.setEnabled(enabled);
  }, [scheduler, enabled]);

  useEffect(() => {
    const release = onClockChanged(() => scheduler.rearm());
    return () => {
      release();
      scheduler.stop();
    };
  }, [scheduler]);
}
