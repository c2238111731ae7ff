import { describe, expect, it } from 'vitest';
import type { BellAlert } from '../tasks';
import { notNepali } from '../texts/testing';
import { actionTexts, bellButtonClass, bellTitle, dateTooltip, minimiseTitle, spokenTime, trayTooltip, widgetRootClass } from './appearance';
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

  it.each([
    [{ overdue: 2, today: 1, upcoming: 0 }, 'कार्यहरू — २ म्याद नाघेका'],
    [{ overdue: 0, today: 13, upcoming: 1 }, 'कार्यहरू — १३ आज सकिनुपर्ने'],
    [{ overdue: 0, today: 0, upcoming: 5 }, 'कार्यहरू'],
  ])('in Nepali, %o gives %s', (summary, title) => {
    expect(bellTitle(summary, 'np')).toBe(title);
  });
});

describe("the widget's buttons in Nepali display", () => {
  it('name themselves in Nepali words, the program by its name', () => {
    const texts = [...Object.values(actionTexts('np')), minimiseTitle(true, 'np'), minimiseTitle(false, 'np')];
    expect(texts.flatMap(notNepali)).toEqual([]);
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

describe('tooltips and spoken texts', () => {
  it.each([
    [{ overdue: 0, today: 0, upcoming: 3 }, 'Velmorane\nPoush 18, 2083\nNothing due today'],
    [{ overdue: 0, today: 2, upcoming: 0 }, 'Velmorane\nPoush 18, 2083\nTasks: 2 due today'],
    [{ overdue: 1, today: 2, upcoming: 0 }, 'Velmorane\nPoush 18, 2083\nTasks: 1 past its end date, 2 due today'],
  ])('the tray tooltip with %o', (summary, text) => {
    expect(trayTooltip('Velmorane', 'Poush 18, 2083', summary)).toBe(text);
  });

  it.each([
    [{ overdue: 0, today: 0, upcoming: 3 }, 'Velmorane\nपौष १८, २०८३\nआज सकिनुपर्ने केही छैन'],
    [{ overdue: 1, today: 12, upcoming: 0 }, 'Velmorane\nपौष १८, २०८३\nकार्यहरू: १ म्याद नाघेका, १२ आज सकिनुपर्ने'],
  ])('the tray tooltip in Nepali with %o', (summary, text) => {
    expect(trayTooltip('Velmorane', 'पौष १८, २०८३', summary, 'np')).toBe(text);
  });

  it('cuts a tray tooltip to what a tray holds', () => {
    const text = trayTooltip('Velmorane', 'x'.repeat(200), { overdue: 0, today: 0, upcoming: 0 });
    expect(text).toHaveLength(127);
    expect(text.endsWith('…')).toBe(true);
  });

  it('the date tooltip adds the AD date in full and the lunar day when known', () => {
    const day = new Date(2027, 0, 2);
    expect(dateTooltip('Poush 18, 2083', day, null)).toBe('Poush 18, 2083\nSaturday, 2 January 2027');
    expect(dateTooltip('Poush 18, 2083', day, 'Shukla Tritiya')).toBe('Poush 18, 2083\nSaturday, 2 January 2027\nShukla Tritiya');
  });

  it.each([
    ['10:30', 'AM', null, '10:30 AM'],
    ['22:30', '', null, '22:30'],
    ['10:30', 'PM', 'Nepal time', '10:30 PM, Nepal time'],
  ])('speaks %s %s (%s) as "%s"', (time, meridiem, zone, said) => {
    expect(spokenTime(time, meridiem, zone)).toBe(said);
  });
});
