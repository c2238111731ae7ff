import { describe, expect, it } from 'vitest';
import { reachesDragThreshold } from './drag';
import { panelLift, panelPlace, targetWindowSize, usableTextScale, widgetSizeFor } from './windowSize';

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

describe('text scale', () => {
  it.each([
    ['default', false, 1, [220, 86]],
    ['default', false, 1.25, [275, 108]],
    ['default', true, 2, [496, 812]],
    ['horizontal', false, 1.5, [495, 60]],
    ['horizontal', true, 2, [748, 720]],
  ])('%s, open %s, at %d: %o', (layout, expanded, textScale, size) => {
    const got = targetWindowSize(layout, expanded, expanded, textScale);
    expect([got.width, got.height]).toEqual(size);
  });

  it('lifts the panel by its zoomed height', () => {
    expect([panelLift(1, 2), panelLift(1.5, 1.25), panelLift(2, 1)]).toEqual([640, 600, 640]);
  });

  it.each([[0], [-1], [5], [Number.NaN], [Infinity], ['2'], [null], [undefined]])('takes %o as 1', (value) => {
    expect(usableTextScale(value)).toBe(1);
    expect(targetWindowSize('default', false, false, value as number)).toEqual({ width: 220, height: 86 });
  });
});

describe('panelPlace', () => {
  it.each([
    ['opening with room above lifts', 500, 248, 0, 0, 252, false],
    ['opening near the top opens downward in place', 100, 372, 0, 0, 100, true],
    ['opening under a top panel opens downward below it', 30, 248, 0, 40, 40, true],
    ['closing moves down by the earlier lift', 252, 0, 248, 0, 500, false],
    ['closing after a downward opening stays', 100, 0, 0, 0, 100, false],
    ['layout change while open upward keeps the top', 252, 248, 248, 0, 252, false],
    ['layout change while open downward stays downward', 100, 248, 0, 0, 100, true],
    ['a window above the work area comes down to it', -30, 0, 0, 0, 0, false],
    ['no clamp when the work area is unknown', 100, 372, 0, null, -272, false],
  ])('%s', (_name, top, lift, offset, workAreaTop, expectedTop, below) => {
    expect(panelPlace(top, lift, offset, workAreaTop)).toEqual({ top: expectedTop, below });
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
