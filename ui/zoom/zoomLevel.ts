/** The zoom steps of a secondary window, as a browser offers them. */
export const ZOOM_STEPS = [0.5, 0.67, 0.8, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2, 2.5, 3] as const;

/**
 * The zoom after a key with Ctrl held: plus (or equals, its unshifted key)
 * one step up, minus one down, 0 back to 1; undefined for any other key.
 *
 * @example zoomAfterKey('+', 1) // 1.1
 */
export function zoomAfterKey(key: string, zoom: number): number | undefined {
  if (key === '0') return 1;
  const index = ZOOM_STEPS.findIndex((step) => step >= zoom - 1e-6);
  const at = index < 0 ? ZOOM_STEPS.length - 1 : index;
  if (key === '+' || key === '=') return ZOOM_STEPS[Math.min(ZOOM_STEPS.length - 1, ZOOM_STEPS[at] > zoom + 1e-6 ? at : at + 1)];
  if (key === '-' || key === '_') return ZOOM_STEPS[Math.max(0, at - 1)];
  return undefined;
}
