import { useEffect, useState } from 'preact/hooks';
import { getPlatform } from '../shell';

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
