import { describe, expect, it } from 'vitest';
import { reachesDragThreshold } from './drag';
import { nextTop, panelLift, targetWindowSize, widgetSizeFor } from './windowSize';

describe('widget window size', () => {
  it.each([
    ['default', false, false, 220, 86],
    ['default', true, false, 220, 86],
    ['horizontal', false, false, 330, 40],
    ['horizontal', true, false, 374, 40],
    ['vertical', true, false, 220, 86],
    ['', false, false, 220, 86],
    ['default', false, true, 248, 406],
    ['default', true, true, 248, 406],
    ['horizontal', false, true, 330, 360],
    ['horizontal', true, true, 374, 360],
  ])('%s, weekday %s, panel %s: %i × %i', (layout, weekday, expanded, width, height) => {
    expect(targetWindowSize(layout, weekday, expanded)).toEqual({ width, height });
    if (!expanded) expect(widgetSizeFor(layout, weekday)).toEqual({ width, height });
  });

  it('hands out fresh objects, so callers cannot change the table', () => {
    widgetSizeFor('default', false).width = 1;
    expect(widgetSizeFor('default', false).width).toBe(220);
  });
});

describe('panelLift', () => {
  it.each([
    [1, 320],
    [1.25, 400],
    [1.5, 480],
    [1.75, 560],
    [2, 640],
    [2.5, 800],
    // 320.5 and 323.2: halves go up, the rest to the nearest pixel.
    [1.0015625, 321],
    [1.01, 323],
  ])('at scale %d lifts %i physical pixels', (scale, lift) => {
    expect(panelLift(scale)).toBe(lift);
  });
});

describe('nextTop', () => {
  it.each([
    ['opening with room above', 500, 248, 0, 0, 252],
    ['opening near the top stops at the work area', 100, 372, 0, 0, 0],
    ['opening under a top panel stops below it', 100, 248, 0, 40, 40],
    ['closing moves down by the earlier lift', 252, 0, 248, 0, 500],
    ['closing after a clamped opening', 0, 0, 100, 0, 100],
    ['layout change while open keeps the top', 252, 248, 248, 0, 252],
    ['a window above the work area comes down to it', -30, 0, 0, 0, 0],
    ['no clamp when the work area is unknown', 100, 372, 0, null, -272],
  ])('%s', (_name, top, lift, offset, workAreaTop, expected) => {
    expect(nextTop(top, lift, offset, workAreaTop)).toBe(expected);
  });
});

describe('drag threshold', () => {
  it.each([
    [0, 0, false],
    [3, 0, false],
    [0, -3, false],
    [2, 3, false],
    [4, 0, true],
    [0, -4, true],
    [3, 3, true],
    [-3, 3, true],
  ])('travel (%d, %d) starts a drag: %s', (dx, dy, drags) => {
    expect(reachesDragThreshold({ x: 100, y: 200 }, { x: 100 + dx, y: 200 + dy })).toBe(drags);
  });
});
