import { useEffect, useRef, useState } from 'preact/hooks';
import { getPlatform, setTrayTooltip } from '../shell';
import { usableTextScale } from './windowSize';

export interface HostPlatformState {
  /** Whether a tray shows the program's icon; assumed until the host says. */
  trayIcon: boolean;
  /** The desktop's text scale; 1 until the host says, and when it cannot. */
  textScale: number;
}

/**
 * What the host says of the desktop, asked at start and again each time the
 * pointer comes over the widget: a tray may come or go and the text size may
 * change at any time.
 */
export function useHostPlatform(hovered: boolean): HostPlatformState {
  const [state, setState] = useState<HostPlatformState>({ trayIcon: true, textScale: 1 });
  const asked = useRef(false);
  useEffect(() => {
    if (asked.current && !hovered) return undefined;
    asked.current = true;
    let open = true;
    getPlatform().then(
      (platform) => {
        if (open) setState({ trayIcon: platform.trayIcon !== false, textScale: usableTextScale(platform.textScale) });
      },
      () => undefined,
    );
    return () => { open = false; };
  }, [hovered]);
  return state;
}

/** Keeps the tray icon's tooltip at `tooltip`, told again only when it changes. */
export function useTrayTooltip(tooltip: string): void {
  useEffect(() => {
    setTrayTooltip(tooltip).catch((error: unknown) => console.error('[widget] tray tooltip failed:', error));
  }, [tooltip]);
}

