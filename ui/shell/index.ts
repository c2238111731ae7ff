export { invoke, listen, emit, emitTo, setHostBridge, hostBridge } from './bridge';
export type { HostBridge, UnlistenFn } from './bridge';
export type { HostPlatform, DesktopNotice } from './app';
export { AppWindow, getCurrentWindow, getWindowByLabel, createWebviewWindow } from './window';
export type { Monitor, PhysicalPosition, PhysicalSize, WebviewWindowOptions, WindowShape } from './window';
export {
  getVersion,
  getIdentifier,
  getPlatform,
  hideToTray,
  quitApp,
  setTrayTooltip,
  TRAY_TOOLTIP_MAX,
  openExternal,
  dataFolder,
  openDataFolder,
  autostart,
  showNotification,
  NOTICE_TITLE_MAX,
  NOTICE_BODY_MAX,
  NOTIFICATION_ACTIVATED_EVENT,
} from './app';
export { Store, openStoreOnce, takeStoreNotice } from './store';
export { CLOCK_CHANGED_EVENT, onClockChanged } from './clockChanged';
