import { useCallback, useMemo, useState } from 'preact/hooks';
import { useHourlyChime } from '../chime';
import { lunarLine, useLunarDays } from '../lunar';
import { useDailyReminder } from '../reminder';
import { useSettings } from '../settings';
import { bellAlertState, dayKeyFromDate, summarizeTasks, watchTasks } from '../tasks';
import { bellButtonClass, bellTitle, minimiseTitle, widgetRootClass } from './appearance';
import { NEPAL_ZONE_TITLE } from './clockText';
import { colorToRgba } from './colors';
import { todayKeyIn } from './calendar';
import { MonthCalendarPanel } from './MonthCalendarPanel';
import { hideWidgetToTray, openSettingsWindow, openTasksWindow, quitWidget } from './secondaryWindows';
import { useMinuteClock } from './useMinuteClock';
import { useRingIndicator } from './useRingIndicator';
import { useTrayIcon } from './useTrayIcon';
import { useWidgetResize } from './useWidgetResize';
import { useWindowDrag } from './useWindowDrag';
import { useWindowPlacement } from './useWindowPlacement';

/** The always-on-top widget: BS date and time, its action buttons and the calendar panel. */
export function WidgetWindow() {
  const settings = useSettings();
  const [hovered, setHovered] = useState(false);
  const [expanded, setExpanded] = useState(false);
  // The ephemeris loads the first time the pointer comes over the widget, for
  // the date's tooltip: never at start.
  const [lunarWanted, setLunarWanted] = useState(false);
  const [ringing, ring] = useRingIndicator();
  const trayIcon = useTrayIcon(hovered);

  const language = settings.nepaliDisplay ? 'np' : 'en';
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
  const dateTitle = todayLunar ? `${nepaliDate}\n${lunarLine(todayLunar, language)}` : nepaliDate;
  const { tasks, isLoading } = watchTasks();
  const { alert, summary } = useMemo(() => {
    const day = dayKeyFromDate(now);
    return { alert: bellAlertState(tasks, day), summary: summarizeTasks(tasks, day) };
  }, [tasks, now]);

  useHourlyChime(settings.hourlySpeaking, ring, zone);
  // A click on the reminder opens the tasks window, or brings it forward.
  useDailyReminder(tasks, isLoading, (filter) => void openTasksWindow(filter));
  useWindowPlacement(settings.placement);
  useWidgetResize(settings.layout, settings.showWeekday, expanded);
  const onPointerDown = useWindowDrag();
  const collapse = useCallback(() => setExpanded(false), []);

  const style = {
    '--widget-bg': colorToRgba(settings.backgroundColor, hovered ? 1 : settings.backgroundOpacity),
    '--widget-fg': settings.foregroundColor,
  };
  const bell = bellTitle(summary);

  return (
    <div
      class={widgetRootClass({ horizontal, nepali: settings.nepaliDisplay, expanded })}
      style={style}
      onPointerEnter={() => {
        setHovered(true);
        setLunarWanted(true);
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
          />
        </div>
      )}
      <div class="widget__bar">
        <div class="widget__content">
          {/* Keyed by layout: a fresh button is the way to drop the tooltip attribute entirely. */}
          <button
            key={horizontal ? 'horizontal' : 'default'}
            type="button"
            class="widget__date"
            title={horizontal ? undefined : dateTitle}
            aria-expanded={expanded ? 'true' : 'false'}
            onClick={() => setExpanded((open) => !open)}
          >
            {nepaliDate}
          </button>
          {horizontal && <span class="widget__divider" aria-hidden="true" />}
          <span class="widget__time">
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
            title="Settings"
            aria-label="Open settings"
            onClick={() => void openSettingsWindow()}
          >
            <i class="fa-solid fa-gear" aria-hidden="true" />
          </button>
          <span class="widget__actions-sep" aria-hidden="true" />
          <button
            type="button"
            class="widget__icon-btn"
            title={minimiseTitle(trayIcon)}
            aria-label="Minimise to system tray"
            onClick={() => void hideWidgetToTray()}
          >
            <i class="fa-solid fa-minus" aria-hidden="true" />
          </button>
          <button
            type="button"
            class="widget__icon-btn widget__icon-btn--danger"
            title="Exit Velmorane"
            aria-label="Exit Velmorane"
            onClick={() => void quitWidget()}
          >
            <i class="fa-solid fa-xmark" aria-hidden="true" />
          </button>
        </div>
      </div>
    </div>
  );
}
