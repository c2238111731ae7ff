import type { BellAlert, TaskSummary } from '../tasks';

export interface RootClassInput {
  horizontal: boolean;
  nepali: boolean;
  expanded: boolean;
  /** The calendar opens under the bar (no room above it). */
  panelBelow?: boolean;
}

export function widgetRootClass({ horizontal, nepali, expanded, panelBelow = false }: RootClassInput): string {
  const classes = ['widget', horizontal ? 'widget--horizontal' : 'widget--default'];
  if (nepali) classes.push('widget--nepali');
  if (expanded) classes.push('widget--expanded');
  if (expanded && panelBelow) classes.push('widget--panel-below');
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
  if (summary.overdue >= 1) return `Tasks — ${summary.overdue} past its end date`;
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

let adLongFormatter: Intl.DateTimeFormat | undefined;

/**
 * The date's tooltip: the BS date as shown, the AD date in full, and the
 * lunar day once it is known.
 */
export function dateTooltip(bsDate: string, adDay: Date, lunar: string | null): string {
  adLongFormatter ??= new Intl.DateTimeFormat('en-GB', { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' });
  return [bsDate, adLongFormatter.format(adDay), ...(lunar ? [lunar] : [])].join('\n');
}

/** What a screen reader says for the clock: the time as one phrase, then whose time it is. */
export function spokenTime(time: string, meridiem: string, zoneTitle: string | null): string {
  const said = meridiem === '' ? time : `${time} ${meridiem}`;
  return zoneTitle ? `${said}, ${zoneTitle}` : said;
}
