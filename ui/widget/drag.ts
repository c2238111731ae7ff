/** Pointer travel, in screen pixels, that turns a press into a window drag. */
export const DRAG_THRESHOLD = 4;

export interface ScreenPoint {
  x: number;
  y: number;
}

/** Below the threshold a press is still an ordinary click. */
export function reachesDragThreshold(from: ScreenPoint, to: ScreenPoint): boolean {
  return Math.hypot(to.x - from.x, to.y - from.y) >= DRAG_THRESHOLD;
}
