import { listen, type UnlistenFn } from './bridge';

/**
 * Sent by the host, with no payload, when the wall clock may have moved under
 * the page: after a resume from sleep, a step of the system clock or a change
 * of the time zone. Whatever shows or waits for a time reads it again.
 */
export const CLOCK_CHANGED_EVENT = 'clock-changed';

/** Calls `handler` on every "clock-changed" until the returned function is called. */
export function onClockChanged(handler: () => void): () => void {
  let released = false;
  let unlisten: UnlistenFn | undefined;
  listen(CLOCK_CHANGED_EVENT, () => {
    if (!released) handler();
  }).then(
    (stop) => {
      if (released) stop();
      else unlisten = stop;
    },
    (error: unknown) => console.error('[clock] listening for clock changes failed:', error),
  );
  return () => {
    released = true;
    unlisten?.();
    unlisten = undefined;
  };
}
