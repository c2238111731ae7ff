import { useEffect, useRef } from 'preact/hooks';
import { SETTINGS_CHANGED_EVENT, normalizeSettings, readSettings } from '../settings';
import { NOTIFICATION_ACTIVATED_EVENT, listen, onClockChanged, showNotification, type UnlistenFn } from '../shell';
import { statusFilterOf, type StatusFilter, type Task } from '../tasks';
import { DailyReminder } from './DailyReminder';
import { readShownOn, storeShownOn } from './store';

/** Subscribes to `event` while the view is open. */
function useHostEvent(event: string, handler: (payload: unknown) => void): void {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => {
    let open = true;
    let unlisten: UnlistenFn | undefined;
    listen<unknown>(event, (payload) => {
      if (open) latest.current(payload);
    }).then(
      (stop) => {
        if (open) unlisten = stop;
        else stop();
      },
      (error: unknown) => console.error(`[reminder] listening for ${event} failed:`, error),
    );
    return () => {
      open = false;
      unlisten?.();
    };
  }, [event]);
}

/**
 * The daily reminder of tasks due, run by the widget while it lives: it
 * reads the reminder's time from the stored settings (never the defaults
 * before the read), and a click on the notification calls `onActivate` with
 * the filter the reminder was about.
 */
export function useDailyReminder(
  tasks: readonly Task[],
  isLoading: boolean,
  onActivate: (filter: StatusFilter | undefined) => void,
): void {
  const list = useRef<readonly Task[] | null>(null);
  list.current = isLoading ? null : tasks;
  const reminder = useRef<DailyReminder | null>(null);

  useEffect(() => {
    let open = true;
    let unlisten: UnlistenFn | undefined;
    const daily = new DailyReminder({
      tasks: () => list.current,
      readShownOn,
      storeShownOn,
      show: showNotification,
    });
    reminder.current = daily;
    const stopClock = onClockChanged(() => daily.clockChanged());
    // The stored time first, then every new one; the default never acts for a reminder turned off.
    (async () => {
      const settings = await readSettings();
      if (!open) return;
      daily.setTime(settings.remindAt, settings.clockZone);
      const stop = await listen<unknown>(SETTINGS_CHANGED_EVENT, (payload) => {
        if (open && typeof payload === 'object' && payload !== null && !Array.isArray(payload)) {
          const next = normalizeSettings(payload);
          daily.setTime(next.remindAt, next.clockZone);
        }
      });
      if (open) unlisten = stop;
      else stop();
    })().catch((error: unknown) => console.error('[reminder] settings listener failed:', error));
    return () => {
      open = false;
      unlisten?.();
      stopClock();
      daily.stop();
      reminder.current = null;
    };
  }, []);

  useEffect(() => {
    if (!isLoading) void reminder.current?.look();
  }, [isLoading]);

  useHostEvent(NOTIFICATION_ACTIVATED_EVENT, (payload) => onActivate(statusFilterOf(payload)));
}
