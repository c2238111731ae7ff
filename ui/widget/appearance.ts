import type { BellAlert, TaskSummary } from '../tasks';
import { TRAY_TOOLTIP_MAX } from '../shell';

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

/** The tray icon's tooltip: the program, today's BS date and what is due. */
export function trayTooltip(productName: string, bsDate: string, summary: TaskSummary): string {
  const due: string[] = [];
  if (summary.overdue >= 1) due.push(`${summary.overdue} past its end date`);
  if (summary.today >= 1) due.push(`${summary.today} due today`);
  const text = `${productName}\n${bsDate}\n${due.length > 0 ? `Tasks: ${due.join(', ')}` : 'Nothing due today'}`;
  return text.length > TRAY_TOOLTIP_MAX ? `${text.slice(0, TRAY_TOOLTIP_MAX - 1)}…` : text;
}
