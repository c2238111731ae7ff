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

/** The whole window: the bar, plus the panel above it while expanded. */
export function targetWindowSize(layout: string, showWeekday: boolean, expanded: boolean): LogicalSize {
  const base = widgetSizeFor(layout, showWeekday);
  if (!expanded) return base;
  return { width: Math.max(base.width, PANEL_SIZE.width), height: base.height + PANEL_SIZE.height };
}

/** The panel's height in physical pixels at scale s, halves rounded up. */
export function panelLift(scale: number): number {
  return Math.floor(PANEL_SIZE.height * scale + 0.5);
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
