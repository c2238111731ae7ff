import { invoke } from './bridge';

export function getVersion(): Promise<string> { return invoke<string>('app.version'); }
export function getIdentifier(): Promise<string> { return invoke<string>('app.identifier'); }

/** Where the host runs: its system ("linux", "windows") and whether a tray shows the icon now. */
export interface HostPlatform {
  os: string;
  trayIcon: boolean;
}
export function getPlatform(): Promise<HostPlatform> { return invoke<HostPlatform>('app.platform'); }

/** The program's own commands, open to every window. */
export function hideToTray(): Promise<null> { return invoke<null>('hide_to_tray'); }
export function quitApp(): Promise<null> { return invoke<null>('quit_app'); }
export function openExternal(url: string): Promise<null> { return invoke<null>('open_external', { url }); }

/** Launch at login. */
export const autostart = {
  enable: (): Promise<void> => invoke<void>('autostart.enable'),
  disable: (): Promise<void> => invoke<void>('autostart.disable'),
  isEnabled: (): Promise<boolean> => invoke<boolean>('autostart.is_enabled'),
};
