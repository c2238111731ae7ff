import { useEffect, useRef } from 'preact/hooks';
import type { Placement } from '../settings';
import { getCurrentWindow } from '../shell';
import { applyPlacement } from './placement';

/**
 * Keeps the widget's window at its placement's level: on open and on every
 * change, one change after another so that quick switches end at the last.
 */
export function useWindowPlacement(placement: Placement): void {
  const queue = useRef<Promise<void>>(Promise.resolve());
  useEffect(() => {
    queue.current = queue.current
      .then(() => applyPlacement(getCurrentWindow(), placement))
      .catch((error: unknown) => console.error('[widget] placement failed:', error));
  }, [placement]);
}
