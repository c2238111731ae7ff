import { useCallback, useEffect, useRef, useState } from 'preact/hooks';

/**
 * The bell's ringing state. `ring(ms)` shows it for that long; a new ring
 * restarts it with its own length.
 */
export function useRingIndicator(): [ringing: boolean, ring: (durationMs: number) => void] {
  const [ringing, setRinging] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => () => clearTimeout(timer.current), []);

  const ring = useCallback((durationMs: number) => {
    clearTimeout(timer.current);
    setRinging(true);
    timer.current = setTimeout(() => {
      timer.current = undefined;
      setRinging(false);
    }, durationMs);
  }, []);

  return [ringing, ring];
}
