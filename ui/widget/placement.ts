import type { Placement } from '../settings';

/** The two window levels a placement asks for; never both. */
export function placementLevels(placement: Placement): { onTop: boolean; onBottom: boolean } {
  return { onTop: placement === 'above', onBottom: placement === 'desktop' };
}

export interface PlaceableWindow {
  setAlwaysOnTop(onTop: boolean): Promise<void>;
  setAlwaysOnBottom(onBottom: boolean): Promise<void>;
}

/**
 * Puts the window at the placement's level. The level being left is cleared
 * before the new one is set, so the window is never asked to be both.
 */
export async function applyPlacement(window: PlaceableWindow, placement: Placement): Promise<void> {
  const { onTop, onBottom } = placementLevels(placement);
  if (!onTop) await window.setAlwaysOnTop(false);
  if (!onBottom) await window.setAlwaysOnBottom(false);
  if (onTop) await window.setAlwaysOnTop(true);
  if (onBottom) await window.setAlwaysOnBottom(true);
}
