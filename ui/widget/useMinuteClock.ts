import { useEffect, useMemo, useState } from 'preact/hooks';
import type { Language } from '../bs';
import { onClockChanged } from '../shell';
import type { ClockZone } from '../zone';
import { clockTexts, type ClockTexts } from './clockText';
import { MinuteClock } from './minuteClock';

export interface ClockState extends ClockTexts {
  now: Date;
}

/**
 * A view's running clock: ticks while the view is mounted, reads the time
 * again on the host's "clock-changed", and forms the texts again whenever
 * `now` or an input changes.
 */
export function useMinuteClock(
  language: Language = 'en',
  timeFormat: string = '12',
  showWeekday = false,
  zone: ClockZone = 'local',
): ClockState {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const clock = new MinuteClock(setNow);
    clock.start();
    const release = onClockChanged(() => clock.refresh());
    return () => {
      release();
      clock.stop();
    };
  }, []);
  const texts = useMemo(
    () => clockTexts(now, language, timeFormat, showWeekday, zone),
    [now, language, timeFormat, showWeekday, zone],
  );
  return { now, ...texts };
}
