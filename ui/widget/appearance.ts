import type { BellAlert, TaskSummary } from '../tasks';

export interface RootClassInput {
  horizontal: boolean;
  nepali: boolean;
  expanded: boolean;
}

export function widgetRootClass({ horizontal, nepali, expanded }: RootClassInput): string {
  const classes = ['widget', horizontal ? 'widget--horizontal' : 'widget--default'];
  if (nepali) classes.push('widget--nepali');
  if (expanded) classes.push('widget--expanded');
  return classes.join(' ');
}

export function bellButtonClass(ringing: boolean, alert: BellAlert): string {
  const classes = ['widget__icon-btn'];
  if (ringing) classes.push('widget__icon-btn--ringing');
  if (alert === 'overdue') classes.push('widget__icon-btn--alert-overdue');
  else if (alert === 'due') classes.push('widget__icon-btn--alert-due');
  return classes.join(' ');
}

/** Title and accessible label of the bell: overdue tasks first, then today's. */
export function bellTitle(summary: TaskSummary): string {
  if (summary.overdue >= 1) {
    return `Tasks — ${summary.overdue} past ${summary.overdue === 1 ? 'its' : 'their'} end date`;
  }
  if (summary.today >= 1) return `Tasks — ${summary.today} due today`;
  return 'Tasks';
}

/**
 * The minimise button's title. Without a tray nothing on screen leads back to
 * a hidden widget, so the title says what does.
 */
export function minimiseTitle(trayIcon: boolean): string {
  return trayIcon ? 'Minimise to system tray' : 'Hide the widget (no system tray here: start Velmorane again to show it)';
}
