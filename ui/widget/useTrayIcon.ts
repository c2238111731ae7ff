import { useEffect, useState } from 'preact/hooks';
import { getPlatform, setTrayTooltip } from '../shell';

/**
 * Whether a tray shows the program's icon, asked again each time the pointer
 * comes over the widget (a tray may come or go at any time). Until the host
 * answers, and when it cannot, a tray is assumed.
 */
export function useTrayIcon(hovered: boolean): boolean {
  const [trayIcon, setTrayIcon] = useState(true);
  useEffect(() => {
    if (!hovered) return undefined;
    let open = true;
    getPlatform().then(
      (platform) => { if (open) setTrayIcon(platform.trayIcon !== false); },
      () => undefined,
    );
    return () => { open = false; };
  }, [hovered]);
  return trayIcon;
}

/** Keeps the tray icon's tooltip at `tooltip`, told again only when it changes. */
export function useTrayTooltip(tooltip: string): void {
  useEffect(() => {
    setTrayTooltip(tooltip).catch((error: unknown) => console.error('[widget] tray tooltip failed:', error));
  }, [tooltip]);
}
