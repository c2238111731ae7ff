import { hostBridge, invoke } from './bridge';

export interface PhysicalPosition { x: number; y: number }
export interface PhysicalSize { width: number; height: number }
export interface Monitor {
  name: string | null;
  scaleFactor: number;
  position: PhysicalPosition;
  size: PhysicalSize;
  /** The monitor's work area (without panels), physical pixels. */
  workArea: { position: PhysicalPosition; size: PhysicalSize };
}

export interface WindowShape {
  viewport: { width: number; height: number };
  rects: { x: number; y: number; width: number; height: number; radius: number }[];
}

/** A handle on one window, by label. Operations act on that window. */
export class AppWindow {
  constructor(readonly label: string) {}

  private call<T>(op: string, args: Record<string, unknown> = {}): Promise<T> {
    return invoke<T>(`window.${op}`, { label: this.label, ...args });
  }

  show(): Promise<void> { return this.call('show'); }
  hide(): Promise<void> { return this.call('hide'); }
  close(): Promise<void> { return this.call('close'); }
  unminimize(): Promise<void> { return this.call('unminimize'); }
  minimize(): Promise<void> { return this.call('minimize'); }
  setFocus(): Promise<void> { return this.call('set_focus'); }
  /** Top-left corner of the frame, physical pixels. */
  setPosition(x: number, y: number): Promise<void> { return this.call('set_position', { x, y }); }
  /** Logical pixels. */
  setSize(width: number, height: number): Promise<void> { return this.call('set_size', { width, height }); }
  startDragging(): Promise<void> { return this.call('start_dragging'); }
  /** Above ordinary windows, or not. */
  setAlwaysOnTop(alwaysOnTop: boolean): Promise<void> { return this.call('set_always_on_top', { alwaysOnTop }); }
  /** Below ordinary windows, on the desktop, or not. */
  setAlwaysOnBottom(alwaysOnBottom: boolean): Promise<void> {
    return this.call('set_always_on_bottom', { alwaysOnBottom });
  }
  scaleFactor(): Promise<number> { return this.call('scale_factor'); }
  outerPosition(): Promise<PhysicalPosition> { return this.call('outer_position'); }
  innerSize(): Promise<PhysicalSize> { return this.call('inner_size'); }
  outerSize(): Promise<PhysicalSize> { return this.call('outer_size'); }
  currentMonitor(): Promise<Monitor | null> { return this.call('current_monitor'); }
  isVisible(): Promise<boolean> { return this.call('is_visible'); }
  /**
   * Only these rounded rectangles (CSS pixels of the page, measured in a
   * viewport of that size) take clicks; the rest of the window lets them through.
   */
  setShape(shape: WindowShape): Promise<void> { return this.call('set_shape', { ...shape }); }
  /** Whether the host keeps this window's moves as its place across restarts (the widget's only). */
  keepMoves(keep: boolean): Promise<void> { return this.call('keep_moves', { keep }); }
}

export function getCurrentWindow(): AppWindow {
  return new AppWindow(hostBridge().label);
}

/** The window with this label, or null when none is open. */
export async function getWindowByLabel(label: string): Promise<AppWindow | null> {
  const labels = await invoke<string[]>('window.get_all_windows');
  return labels.includes(label) ? new AppWindow(label) : null;
}

export interface WebviewWindowOptions {
  url: string;
  title?: string;
  width?: number;
  height?: number;
  minWidth?: number;
  minHeight?: number;
  resizable?: boolean;
  decorations?: boolean;
  transparent?: boolean;
  alwaysOnTop?: boolean;
  skipTaskbar?: boolean;
  center?: boolean;
  focus?: boolean;
}

/** Opens a new web-view window; rejects with the creation error. */
export async function createWebviewWindow(label: string, options: WebviewWindowOptions): Promise<AppWindow> {
  await invoke('webview.create_webview_window', { label, ...options });
  return new AppWindow(label);
}
