import { createWebviewWindow, emitTo, getWindowByLabel, hideToTray, quitApp, type WebviewWindowOptions } from '../shell';
import { TASKS_FILTER_EVENT, type StatusFilter } from '../tasks';

export type SecondaryLabel = 'settings' | 'tasks';

export type SecondaryWindowOptions = Omit<WebviewWindowOptions, 'url'>;

/** Ordinary framed application windows, unlike the widget. */
const BASE_OPTIONS: SecondaryWindowOptions = {
  resizable: false,
  decorations: true,
  transparent: false,
  alwaysOnTop: false,
  skipTaskbar: false,
  center: true,
};

export const SETTINGS_WINDOW: SecondaryWindowOptions = { title: 'Velmorane Settings', width: 400, height: 700, resizable: false };
export const TASKS_WINDOW: SecondaryWindowOptions = {
  title: 'Velmorane Tasks',
  width: 500,
  height: 620,
  resizable: true,
  minWidth: 420,
  minHeight: 460,
};

// One opening per label at a time: a quick second click waits for the first
// instead of asking for a second window of the same label.
const openings = new Map<SecondaryLabel, Promise<void>>();

/** Focuses the window of this label when it is open, else opens it. Never rejects. */
export function openSecondaryWindow(label: SecondaryLabel, options: SecondaryWindowOptions, query = ''): Promise<void> {
  const pending = openings.get(label);
  if (pending) return pending;
  const opening = focusOrCreate(label, options, query)
    .catch((error: unknown) => console.error(`[${label}] failed to open window:`, error))
    .finally(() => openings.delete(label));
  openings.set(label, opening);
  return opening;
}

async function focusOrCreate(label: SecondaryLabel, options: SecondaryWindowOptions, query: string): Promise<void> {
  const existing = await getWindowByLabel(label);
  if (existing) {
    await existing.setFocus();
    return;
  }
  await createWebviewWindow(label, { ...BASE_OPTIONS, ...options, url: `index.html?window=${label}${query}` });
}

export function openSettingsWindow(): Promise<void> {
  return openSecondaryWindow('settings', SETTINGS_WINDOW);
}

/** Opens (or focuses) the tasks window; with `filter`, showing that filter. */
export function openTasksWindow(filter?: StatusFilter): Promise<void> {
  if (!filter) return openSecondaryWindow('tasks', TASKS_WINDOW);
  // An open window is told; a new one reads it from its address.
  return openSecondaryWindow('tasks', TASKS_WINDOW, `&filter=${filter}`).then(() =>
    emitTo('tasks', TASKS_FILTER_EVENT, filter).catch((error: unknown) => console.error('[tasks] filter not sent:', error)),
  );
}

export function hideWidgetToTray(): Promise<void> {
  return hideToTray().then(
    () => undefined,
    (error: unknown) => console.error('[widget] hide to tray failed:', error),
  );
}

export function quitWidget(): Promise<void> {
  return quitApp().then(
    () => undefined,
    (error: unknown) => console.error('[widget] quit failed:', error),
  );
}
