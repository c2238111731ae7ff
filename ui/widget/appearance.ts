import { localiseDigits, type Language } from '../bs';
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
export function bellTitle(summary: TaskSummary, language: Language = 'en'): string {
  if (language === 'np') {
    if (summary.overdue >= 1) return localiseDigits(`कार्यहरू — ${summary.overdue} म्याद नाघेका`, 'np');
    if (summary.today >= 1) return localiseDigits(`कार्यहरू — ${summary.today} आज सकिनुपर्ने`, 'np');
    return 'कार्यहरू';
  }
  if (summary.overdue >= 1) {
    return `Tasks — ${summary.overdue} past ${summary.overdue === 1 ? 'its' : 'their'} end date`;
  }
  if (summary.today >= 1) return `Tasks — ${summary.today} due today`;
  return 'Tasks';
}

/** The widget's other buttons, in the display language. */
export interface ActionTexts {
  settingsTitle: string;
  settingsLabel: string;
  minimiseLabel: string;
  exit: string;
}

const ACTION_TEXTS: Readonly<Record<Language, ActionTexts>> = Object.freeze({
  en: { settingsTitle: 'Settings', settingsLabel: 'Open settings', minimiseLabel: 'Minimise to system tray', exit: 'Exit Velmorane' },
  np: {
    settingsTitle: 'सेटिङ',
    settingsLabel: 'सेटिङ खोल्नुहोस्',
    minimiseLabel: 'सिस्टम ट्रेमा सानो पार्नुहोस्',
    exit: 'Velmorane बन्द गर्नुहोस्',
  },
});

export const actionTexts = (language: Language): ActionTexts => ACTION_TEXTS[language];

/**
 * The minimise button's title. Without a tray nothing on screen leads back to
 * a hidden widget, so the title says what does.
 */
export function minimiseTitle(trayIcon: boolean, language: Language = 'en'): string {
  if (language === 'np') {
    return trayIcon
      ? ACTION_TEXTS.np.minimiseLabel
      : 'विजेट लुकाउनुहोस् (यहाँ सिस्टम ट्रे छैन: देखाउन Velmorane फेरि सुरु गर्नुहोस्)';
  }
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
export function trayTooltip(productName: string, bsDate: string, summary: TaskSummary, language: Language = 'en'): string {
  const nepali = language === 'np';
  const due: string[] = [];
  if (summary.overdue >= 1) due.push(nepali ? `${summary.overdue} म्याद नाघेका` : `${summary.overdue} past its end date`);
  if (summary.today >= 1) due.push(nepali ? `${summary.today} आज सकिनुपर्ने` : `${summary.today} due today`);
  const tasksLine = nepali
    ? localiseDigits(due.length > 0 ? `कार्यहरू: ${due.join(', ')}` : 'आज सकिनुपर्ने केही छैन', 'np')
    : due.length > 0
      ? `Tasks: ${due.join(', ')}`
      : 'Nothing due today';
  const text = `${productName}\n${bsDate}\n${tasksLine}`;
  return text.length > TRAY_TOOLTIP_MAX ? `${text.slice(0, TRAY_TOOLTIP_MAX - 1)}…` : text;
}
