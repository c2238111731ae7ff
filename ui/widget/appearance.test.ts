import { describe, expect, it } from 'vitest';
import type { BellAlert } from '../tasks';
import { bellButtonClass, bellTitle, widgetRootClass } from './appearance';
import { colorToRgba } from './colors';

describe('colorToRgba', () => {
  it.each([
    ['#1e1e2e', 0.65, 'rgba(30, 30, 46, 0.65)'],
    ['#fff', 1, 'rgba(255, 255, 255, 1)'],
    ['#000', 0, 'rgba(0, 0, 0, 0)'],
    ['#ABC', 0.5, 'rgba(170, 187, 204, 0.5)'],
    ['#c42B1c', 1, 'rgba(196, 43, 28, 1)'],
  ])('%s at %d is %s', (color, alpha, rgba) => {
    expect(colorToRgba(color, alpha)).toBe(rgba);
  });
});

describe('bellTitle', () => {
  it.each([
    [{ overdue: 2, today: 1, upcoming: 0 }, 'Tasks — 2 past their end date'],
    [{ overdue: 1, today: 0, upcoming: 4 }, 'Tasks — 1 past its end date'],
    [{ overdue: 0, today: 3, upcoming: 1 }, 'Tasks — 3 due today'],
    [{ overdue: 0, today: 0, upcoming: 5 }, 'Tasks'],
    [{ overdue: 0, today: 0, upcoming: 0 }, 'Tasks'],
  ])('%o gives %s', (summary, title) => {
    expect(bellTitle(summary)).toBe(title);
  });
});

describe('class lists', () => {
  it.each([
    [false, false, false, 'widget widget--default'],
    [true, false, false, 'widget widget--horizontal'],
    [false, true, false, 'widget widget--default widget--nepali'],
    [true, true, true, 'widget widget--horizontal widget--nepali widget--expanded'],
    [false, false, true, 'widget widget--default widget--expanded'],
  ])('root: horizontal %s, nepali %s, expanded %s', (horizontal, nepali, expanded, classes) => {
    expect(widgetRootClass({ horizontal, nepali, expanded })).toBe(classes);
  });

  it.each<[boolean, BellAlert, string]>([
    [false, 'none', 'widget__icon-btn'],
    [false, 'due', 'widget__icon-btn widget__icon-btn--alert-due'],
    [false, 'overdue', 'widget__icon-btn widget__icon-btn--alert-overdue'],
    [true, 'none', 'widget__icon-btn widget__icon-btn--ringing'],
    [true, 'overdue', 'widget__icon-btn widget__icon-btn--ringing widget__icon-btn--alert-overdue'],
  ])('bell: ringing %s, alert %s', (ringing, alert, classes) => {
    expect(bellButtonClass(ringing, alert)).toBe(classes);
  });
});
