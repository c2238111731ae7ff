// The widget card's shape, as the host takes it to let clicks through the
// window's see-through corners. CSS pixels of the page.

import type { WindowShape } from '../shell';

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** One corner's computed border-radius ("12px", "12px 8px", "50%") in CSS pixels; 0 when unreadable. */
export function cornerRadius(value: string, box: Box): number {
  const first = value.trim().split(/\s+/)[0] ?? '';
  const n = Number.parseFloat(first);
  if (!Number.isFinite(n) || n < 0) return 0;
  return first.endsWith('%') ? (n / 100) * Math.min(box.width, box.height) : n;
}

/**
 * The card as one rounded rectangle. Its corners may differ; the smallest
 * is taken, so no corner the card paints is left to let clicks through.
 */
export function cardShape(box: Box, cornerRadii: readonly string[], viewport: { width: number; height: number }): WindowShape {
  const radii = cornerRadii.map((value) => cornerRadius(value, box));
  return {
    viewport: { width: viewport.width, height: viewport.height },
    rects: [{ x: box.left, y: box.top, width: box.width, height: box.height, radius: radii.length > 0 ? Math.min(...radii) : 0 }],
  };
}

/** Whether two shapes differ by less than a tenth of a CSS pixel anywhere: no need to tell the host again. */
export function sameShape(a: WindowShape | null, b: WindowShape): boolean {
  if (!a || a.rects.length !== b.rects.length) return false;
  const near = (x: number, y: number) => Math.abs(x - y) < 0.1;
  if (!near(a.viewport.width, b.viewport.width) || !near(a.viewport.height, b.viewport.height)) return false;
  return a.rects.every((r, i) => {
    const s = b.rects[i]!;
    return near(r.x, s.x) && near(r.y, s.y) && near(r.width, s.width) && near(r.height, s.height) && near(r.radius, s.radius);
  });
}
