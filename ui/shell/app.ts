import { invoke } from './bridge';

export function getVersion(): Promise<string> { return invoke<string>('app.version'); }
export function getIdentifier(): Promise<string> { return invoke<string>('app.identifier'); }

/** Where the host runs: its system ("linux", "windows") and whether a tray shows the icon now. */
export interface HostPlatform {
  os: string;
  trayIcon: boolean;
  /** How much larger the desktop's text is than its default; the web view zooms the page by it. */
  textScale?: number;
}
export function getPlatform(): Promise<HostPlatform> { return invoke<HostPlatform>('app.platform'); }

/** The program's own commands, open to every window. */
export function hideToTray(): Promise<null> { return invoke<null>('hide_to_tray'); }
/** What the host's tray tooltip holds, in UTF-16 code units. */
export const TRAY_TOOLTIP_MAX = 127;
export function setTrayTooltip(tooltip: string): Promise<null> { return invoke<null>('tray.set_tooltip', { tooltip }); }
export function quitApp(): Promise<null> { return invoke<null>('quit_app'); }
export function openExternal(url: string): Promise<null> { return invoke<null>('open_external', { url }); }

/** The folder that holds the user's settings and tasks, as a path of this system. */
export function dataFolder(): Promise<string> { return invoke<string>('app.data_folder'); }
/** Shows that folder in the desktop's file manager. */
export function openDataFolder(): Promise<null> { return invoke<null>('app.open_data_folder'); }

/** Launch at login. */
export const autostart = {
  enable: (): Promise<void> => invoke<void>('autostart.enable'),
  disable: (): Promise<void> => invoke<void>('autostart.disable'),
  isEnabled: (): Promise<boolean> => invoke<boolean>('autostart.is_enabled'),
};

/** A desktop notification: a summary line and a body of plain text. */
export interface DesktopNotice {
  title: string;
  body: string;
  /** Up to 32 ASCII letters, digits or "-": what the notice is about, the payload of its click. */
  tag?: string;
}

/** Longest texts the host takes, in UTF-16 code units (what a Windows tray notification holds). */
export const NOTICE_TITLE_MAX = 63;
export const NOTICE_BODY_MAX = 255;

/**
 * Sent by the host when the user clicks a notification the program showed
 * (or its default action); the payload is the notice's tag, or null.
 */
export const NOTIFICATION_ACTIVATED_EVENT = 'notification-activated';

/**
 * Shows a desktop notification; true only once the desktop has taken it (a
 * notification service accepted it), false when it has nowhere to show it.
 */
export function showNotification(notice: DesktopNotice): Promise<boolean> {
  return invoke<boolean>('notification.show', { title: notice.title, body: notice.body, tag: notice.tag ?? null });
}
