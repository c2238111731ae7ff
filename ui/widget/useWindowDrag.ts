import { useCallback, useEffect, useRef } from 'preact/hooks';
import { getCurrentWindow } from '../shell';
import { reachesDragThreshold, type ScreenPoint } from './drag';

/** Presses here are clicks or belong to the panel, never drags. */
const NO_DRAG_SELECTOR = 'button, [data-no-drag]';

function startWindowDrag(): void {
  const fail = (error: unknown) => console.error('[widget] startDragging failed:', error);
  try {
    getCurrentWindow().startDragging().catch(fail);
  } catch (error) {
    fail(error);
  }
}

/**
 * Pointer-down handler for the widget's root. A primary press is tracked on
 * the whole window; once the pointer has travelled the threshold in screen
 * coordinates the system takes over and moves the window.
 */
export function useWindowDrag(): (event: PointerEvent) => void {
  const stopTracking = useRef<(() => void) | null>(null);

  useEffect(() => () => stopTracking.current?.(), []);

  return useCallback((event: PointerEvent) => {
    if (event.button !== 0) return;
    const target = event.target as Partial<Element> | null;
    if (typeof target?.closest === 'function' && target.closest(NO_DRAG_SELECTOR)) return;

    stopTracking.current?.();
    const from: ScreenPoint = { x: event.screenX, y: event.screenY };
    const onMove = (move: PointerEvent) => {
      if (!reachesDragThreshold(from, { x: move.screenX, y: move.screenY })) return;
      stop();
      startWindowDrag();
    };
    const stop = () => {
      window.removeEventListener('pointermove', onMove);
      window.removeEventListener('pointerup', stop);
      stopTracking.current = null;
    };
    window.addEventListener('pointermove', onMove);
    window.addEventListener('pointerup', stop);
    stopTracking.current = stop;
  }, []);
}
