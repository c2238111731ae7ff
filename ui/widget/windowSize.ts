// Window size and position arithmetic of the widget. Sizes are logical
// pixels, positions and lifts physical pixels.

export interface LogicalSize {
  width: number;
  height: number;
}

const DEFAULT_SIZE: LogicalSize = { width: 220, height: 86 };
const HORIZONTAL_SIZE: LogicalSize = { width: 330, height: 40 };
/** Extra width the short weekday needs on the single line. */
const HORIZONTAL_WEEKDAY_EXTRA = 44;

/** The calendar panel above the bar: six weeks of day cells with room for their marks, and the footer. */
export const PANEL_SIZE: LogicalSize = Object.freeze({ width: 248, height: 320 });

/** Size of the bar alone; any layout other than "horizontal" is the default one. */
export function widgetSizeFor(layout: string, showWeekday: boolean): LogicalSize {
  if (layout !== 'horizontal') return { ...DEFAULT_SIZE };
  return {
    width: HORIZONTAL_SIZE.width + (showWeekday ? HORIZONTAL_WEEKDAY_EXTRA : 0),
    height: HORIZONTAL_SIZE.height,
  };
}

/** A text scale worth using: a finite number from 0.5 to 4, else 1. */
export function usableTextScale(textScale: unknown): number {
  return typeof textScale === 'number' && Number.isFinite(textScale) && textScale >= 0.5 && textScale <= 4 ? textScale : 1;
}

/**
 * The whole window: the bar, plus the panel above it while expanded. The
 * web view zooms the page by the desktop's text scale, so the window grows
 * by it too (rounded up: a pixel short cuts the last line).
 */
export function targetWindowSize(layout: string, showWeekday: boolean, expanded: boolean, textScale = 1): LogicalSize {
  const base = widgetSizeFor(layout, showWeekday);
  const size = expanded
    ? { width: Math.max(base.width, PANEL_SIZE.width), height: base.height + PANEL_SIZE.height }
    : base;
  const zoom = usableTextScale(textScale);
  return { width: Math.ceil(size.width * zoom - 1e-9), height: Math.ceil(size.height * zoom - 1e-9) };
}

/** The panel's height in physical pixels at scale s and text scale t, halves rounded up. */
export function panelLift(scale: number, textScale = 1): number {
  return Math.floor(PANEL_SIZE.height * usableTextScale(textScale) * scale + 0.5);
}

export interface PanelPlace {
  /** The window's new top edge, physical pixels. */
  top: number;
  /** The panel opens under the bar: there is no room for it above. */
  below: boolean;
}

/**
 * New top edge: lifted by what the panel needs beyond what earlier passes
 * already lifted. Where that would cross the work area's top (when it is
 * known) the window is not lifted and the panel opens downward instead, so
 * the bar stays under the pointer. A window above the work area comes down.
 */
export function panelPlace(top: number, lift: number, liftOffset: number, workAreaTop: number | null): PanelPlace {
  const wanted = top - (lift - liftOffset);
  if (workAreaTop === null || wanted >= workAreaTop) return { top: wanted, below: false };
  if (lift > 0) {
    const unlifted = top + liftOffset;
    return { top: Math.max(unlifted, workAreaTop), below: true };
  }
  return { top: workAreaTop, below: false };
}
