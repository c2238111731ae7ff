import { useCallback, useMemo, useRef, useState } from 'preact/hooks';
import type { Language } from '../bs';
import { useHourlyChime } from '../chime';
import { festivalLine, useFestivals } from '../festivals';
import { lunarLine, useLunarDays } from '../lunar';
import { useDailyReminder } from '../reminder';
import { useSettings } from '../settings';
import { useDocumentLanguage } from '../texts';
import { bellAlertState, dateFromDayKey, dayKeyFromDate, summarizeTasks, watchTasks } from '../tasks';
import {
  bellButtonClass,
  bellTitle,
  dateTooltip,
  minimiseTitle,
  actionTexts,
  spokenTime,
  trayTooltip,
  widgetRootClass,
} from './appearance';
import { NEPAL_ZONE_TITLE } from './clockText';

const zoneSpoken = (language: Language) => (language === 'np' ? 'नेपाल समय' : 'Nepal time');
import { colorToRgba } from './colors';
import { bsDayOf, todayKeyIn } from './calendar';
import { MonthCalendarPanel } from './MonthCalendarPanel';
import { hideWidgetToTray, openSettingsWindow, openTasksWindow, quitWidget } from './secondaryWindows';
import { useMinuteClock } from './useMinuteClock';
import { useRingIndicator } from './useRingIndicator';
import { useHostPlatform, useTrayTooltip } from './useTrayIcon';
import { useCardShape } from './useCardShape';
import { useWidgetResize } from './useWidgetResize';
import { useWindowDrag } from './useWindowDrag';
import { useWindowPlacement } from './useWindowPlacement';

/** The always-on-top widget: BS date and time, its action buttons and the calendar panel. */
export function WidgetWindow() {
  const settings = useSettings();
  const [hovered, setHovered] = useState(false);
  const [expanded, setExpanded] = useState(false);
  // The lunar reckoning loads the first time the pointer comes over the widget, for
  // the date's tooltip: never at start.
  const [lunarWanted, setLunarWanted] = useState(false);
  const [ringing, ring] = useRingIndicator();
  const { trayIcon, textScale } = useHostPlatform(hovered);

  const language = settings.nepaliDisplay ? 'np' : 'en';
  // A screen reader reads the page in the voice of its language.
  useDocumentLanguage(language);
  const horizontal = settings.layout === 'horizontal';
  const zone = settings.clockZone;
  const { now, time, meridiem, nepaliDate, zoneTag } = useMinuteClock(
    language,
    settings.timeFormat,
    settings.showWeekday,
    zone,
  );
  const todayKey = todayKeyIn(now, zone);
  const todayLunar = useLunarDays([todayKey], lunarWanted).get(todayKey);
  const todayBsYear = bsDayOf(now, zone)?.year;
  const festivals = useFestivals(todayBsYear ? [todayBsYear] : [], lunarWanted && settings.showFestivals);
  const todayFestivals = useMemo(() => festivals.filter((day) => day.day === todayKey), [festivals, todayKey]);
  const lunarLines = [
    festivalLine(todayFestivals, language),
    todayLunar ? lunarLine(todayLunar, language, { dayKey: todayKey, zone }) : null,
  ].filter((line) => line !== null);
  const dateTitle = dateTooltip(nepaliDate, dateFromDayKey(todayKey), lunarLines.length > 0 ? lunarLines.join('\n') : null);
  const { tasks, isLoading } = watchTasks();
  const { alert, summary } = useMemo(() => {
    const day = dayKeyFromDate(now);
    return { alert: bellAlertState(tasks, day), summary: summarizeTasks(tasks, day) };
  }, [tasks, now]);

  useTrayTooltip(trayTooltip('Velmorane', nepaliDate, summary, language));
  useHourlyChime(settings.hourlySpeaking, ring, zone);
  // A click on the reminder opens the tasks window, or brings it forward.
  useDailyReminder(tasks, isLoading, (filter) => void openTasksWindow(filter));
  useWindowPlacement(settings.placement);
  const panelBelow = useWidgetResize(settings.layout, settings.showWeekday, expanded, textScale);
  const onPointerDown = useWindowDrag();
  const dateButton = useRef<HTMLButtonElement>(null);
  const card = useRef<HTMLDivElement>(null);
  useCardShape(card);
  // The window shrinks away from under the pointer, so no pointerleave comes:
  // the widget goes back to its at-rest look, and a pointer still over the
  // bar brings the hover back as soon as it moves. The keyboard goes back to
  // the date, which opened the panel, rather than to the page.
  const collapse = useCallback(() => {
    setExpanded(false);
    setHovered(false);
    dateButton.current?.focus();
  }, []);

  const style = {
    '--widget-bg': colorToRgba(settings.backgroundColor, hovered ? 1 : settings.backgroundOpacity),
    '--widget-fg': settings.foregroundColor,
  };
  const bell = bellTitle(summary, language);
  const actions = actionTexts(language);

  return (
    <div
      ref={card}
      class={widgetRootClass({ horizontal, nepali: settings.nepaliDisplay, expanded, panelBelow })}
      style={style}
      onPointerEnter={() => {
        setHovered(true);
        setLunarWanted(true);
      }}
      onPointerMove={() => {
        if (!hovered) setHovered(true);
      }}
      onPointerLeave={() => setHovered(false)}
      onPointerDown={onPointerDown}
    >
      {expanded && (
        <div class="widget__panel" data-no-drag="">
          <MonthCalendarPanel
            now={now}
            language={language}
            tasks={tasks}
            onClose={collapse}
            zone={zone}
            showAd={settings.showAdInCalendar}
            showTithi={settings.showTithiInCalendar}
            showFestivals={settings.showFestivals}
          />
        </div>
      )}
      <div class="widget__bar">
        <div class="widget__content">
          <button
            ref={dateButton}
            type="button"
            class="widget__date"
            title={dateTitle}
            aria-expanded={expanded ? 'true' : 'false'}
            onClick={() => setExpanded((open) => !open)}
          >
            {nepaliDate}
          </button>
          {horizontal && <span class="widget__divider" aria-hidden="true" />}
          {/* A timer is never announced on its own (aria-live off): it is read when reached. */}
          <span
            class="widget__time"
            role="timer"
            aria-live="off"
            aria-atomic="true"
            aria-label={spokenTime(time, meridiem, zoneTag === '' ? null : zoneSpoken(language))}
          >
            {time}
            {meridiem !== '' && <span class="widget__meridiem">{meridiem}</span>}
            {zoneTag !== '' && (
              <span class="widget__zone" title={NEPAL_ZONE_TITLE}>
                {zoneTag}
              </span>
            )}
          </span>
        </div>
        <div class="widget__actions">
          <button
            type="button"
            class={bellButtonClass(ringing, alert)}
            title={bell}
            aria-label={bell}
            onClick={() => void openTasksWindow()}
          >
            <i class="fa-solid fa-bell" aria-hidden="true" />
          </button>
          <button
            type="button"
            class="widget__icon-btn"
            title={actions.settingsTitle}
            aria-label={actions.settingsLabel}
            onClick={() => void openSettingsWindow()}
          >
            <i class="fa-solid fa-gear" aria-hidden="true" />
          </button>
          <span class="widget__actions-sep" aria-hidden="true" />
          <button
            type="button"
            class="widget__icon-btn"
            title={minimiseTitle(trayIcon, language)}
            aria-label={actions.minimiseLabel}
            onClick={() => void hideWidgetToTray()}
          >
            <i class="fa-solid fa-minus" aria-hidden="true" />
          </button>
          <button
            type="button"
            class="widget__icon-btn widget__icon-btn--danger"
            title={actions.exit}
            aria-label={actions.exit}
            onClick={() => void quitWidget()}
          >
            {/* Not a ×: the calendar's close button is one, and closes only the calendar. */}
            <i class="fa-solid fa-power-off" aria-hidden="true" />
          </button>
        </div>
      </div>
    </div>
  );
}
