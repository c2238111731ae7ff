import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import type { Language } from '../bs';
import {
  MonthHeader,
  REST_COLUMN,
  WeekdayRow,
  adMonthSpan,
  buildMonthGrid,
  monthTitle,
  type CalendarCell,
} from '../bsmonth';
import {
  HOLIDAY_SOURCE_NOTE,
  festivalLine,
  festivalTitle,
  festivalsByDay,
  isNationalHoliday,
  nextFestival,
  nextFestivalText,
  useFestivals,
  type FestivalDay,
} from '../festivals';
import { lunarLine, lunarTitle, nsDateText, tithiMark, tithiUntil, useLunarDays, type LunarDay } from '../lunar';
import { dateFromDayKey, dayKeyFromDate, type DayKey, type Task } from '../tasks';
import type { ClockZone } from '../zone';
import { adCellLabels, type AdCellLabel } from './adLabels';
import {
  bsDayOf,
  dayCellLabel,
  dayStatusMap,
  movedDay,
  pendingCounts,
  footerRecord,
  initialViewedMonth,
  pendingText,
  todayKeyIn,
} from './calendar';
import { localiseNumber, weekdayAbbreviations, weekdayNames } from './clockText';
import { withLaterOccurrences } from './seriesDots';

export interface MonthCalendarPanelProps {
  now: Date;
  language?: Language;
  tasks?: readonly Task[];
  onClose: () => void;
  /** Whose today the panel marks and opens on; tasks keep their local days. */
  zone?: ClockZone;
  /** The AD day in a corner of each day cell. */
  showAd?: boolean;
  /** A tithi mark in each day cell. */
  showTithi?: boolean;
  /** Festivals and public holidays: marks, red days and the footer's line. */
  showFestivals?: boolean;
}

const NO_TASKS: readonly Task[] = [];

const NO_FESTIVALS: readonly FestivalDay[] = [];

function dayCellClass(key: DayKey, column: number, todayKey: DayKey, selected: DayKey | null, holiday: boolean): string {
  const classes = ['calendar__cell', 'calendar__day'];
  if (key === todayKey) classes.push('calendar__day--today');
  if (key === selected) classes.push('calendar__day--selected');
  if (column === REST_COLUMN) classes.push('calendar__day--rest');
  if (holiday) classes.push('calendar__day--holiday');
  return classes.join(' ');
}

function AdLabel({ label }: { label: AdCellLabel }) {
  if (label.month) {
    return (
      <span class="calendar__ad-month" aria-hidden="true">
        {label.month}
      </span>
    );
  }
  return (
    <span class="calendar__ad" aria-hidden="true">
      {label.day}
    </span>
  );
}

function TithiMark({ day, language }: { day: LunarDay; language: Language }) {
  const mark = tithiMark(day.tithi, language);
  if (mark.kind !== 'day') return <span class={`calendar__tithi calendar__tithi--${mark.kind}`} aria-hidden="true" />;
  return (
    <span class="calendar__tithi" aria-hidden="true">
      {mark.text}
    </span>
  );
}

/** The BS month view above the widget's bar. Its state starts afresh each time it opens. */
export function MonthCalendarPanel({
  now,
  language = 'en',
  tasks = NO_TASKS,
  onClose,
  zone = 'local',
  showAd = false,
  showTithi = false,
  showFestivals = true,
}: MonthCalendarPanelProps) {
  const [viewed, setViewed] = useState(() => initialViewedMonth(now, zone));
  const [selected, setSelected] = useState<DayKey | null>(null);
  const [hovered, setHovered] = useState<DayKey | null>(null);
  // The day the keyboard is on: the grid's one tab stop, and the footer's day while it has focus.
  const [focused, setFocused] = useState<DayKey | null>(null);
  const [focusWithin, setFocusWithin] = useState(false);
  const gridRef = useRef<HTMLDivElement>(null);

  const todayKey = todayKeyIn(now, zone);
  const taskDay = dayKeyFromDate(now);
  const today = useMemo(() => bsDayOf(dateFromDayKey(todayKey)), [todayKey]);
  const grid = useMemo(() => buildMonthGrid(viewed), [viewed]);
  const statuses = useMemo(
    () => withLaterOccurrences(dayStatusMap(tasks, taskDay), tasks, grid.cells, taskDay),
    [tasks, taskDay, grid],
  );
  const adLabels = useMemo(() => (showAd ? adCellLabels(grid.cells) : null), [grid, showAd]);
  const title = monthTitle(viewed, language);
  const adSpan = adMonthSpan(viewed, language);
  // The footer tells of the month shown: today while it is in view, else the month's first day.
  const shownKeys = grid.cells.flatMap((cell) => (cell.kind === 'day' ? [cell.key] : []));
  const firstShown = shownKeys.at(0);
  const todayShown = shownKeys.includes(todayKey);
  const restingDay = todayShown || !firstShown ? todayKey : firstShown;
  const footerDay = hovered ?? (focusWithin ? focused : null) ?? selected ?? restingDay;
  const tabStop = [focused, selected, restingDay].find((key) => key !== null && shownKeys.includes(key)) ?? null;
  // This BS year's festivals, and the next year's for "the next festival" late in Chaitra.
  const festivalList = useFestivals(today ? [viewed.year, today.year, today.year + 1] : [viewed.year], showFestivals);
  const festivals = useMemo(() => festivalsByDay(festivalList), [festivalList]);
  const footerFestivals = festivals.get(footerDay) ?? NO_FESTIVALS;
  let footerFestival = festivalLine(footerFestivals, language);
  if (!footerFestival && footerDay === todayKey && festivalList.length > 0) {
    const next = nextFestival(festivalList, todayKey);
    if (next) footerFestival = nextFestivalText(next.id, next.daysAway, language);
  }
  const lunarKeys = useMemo(
    () => [...grid.cells.flatMap((cell) => (cell.kind === 'day' ? [cell.key] : [])), footerDay],
    [grid, footerDay],
  );
  const lunar = useLunarDays(lunarKeys);
  const footerLunar = lunar.get(footerDay);
  const footerLunarLine = footerLunar ? lunarLine(footerLunar, language, { dayKey: footerDay, zone }) : undefined;
  const footer = useMemo(() => footerRecord(footerDay, tasks, language), [footerDay, tasks, language]);
  const pendingByDay = useMemo(() => pendingCounts(tasks), [tasks]);

  // The keyboard goes into the panel as it opens: Tab then walks the
  // calendar before the widget's own buttons.
  const section = useRef<HTMLElement>(null);
  useEffect(() => section.current?.focus({ preventScroll: true }), []);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onClose]);

  const goToday = () => {
    if (!today) return;
    setViewed({ year: today.year, month: today.month });
    setSelected(null);
  };
  const toggle = (key: DayKey) => setSelected((current) => (current === key ? null : key));

  // A key moves the focus by a day, a week or a month, the view following it.
  const onGridKey = (event: KeyboardEvent) => {
    // From the day that has the focus, whatever the state has caught up with.
    const from = (event.target as HTMLElement).dataset.day ?? focused ?? tabStop;
    const next = from ? movedDay(from, event.key) : null;
    if (!next) return;
    event.preventDefault();
    const bs = bsDayOf(dateFromDayKey(next));
    if (bs && (bs.year !== viewed.year || bs.month !== viewed.month)) setViewed({ year: bs.year, month: bs.month });
    setFocused(next);
    // The keyboard's day is the footer's, wherever the pointer rests.
    setHovered(null);
  };
  useEffect(() => {
    if (!focusWithin || !focused) return;
    gridRef.current?.querySelector<HTMLElement>(`[data-day="${focused}"]`)?.focus();
  }, [focused, focusWithin, viewed]);

  const renderCell = (cell: CalendarCell, index: number) => {
    if (cell.kind === 'blank') return <span key={index} class="calendar__cell" role="gridcell" />;
    const status = statuses.get(cell.key);
    const isSelected = cell.key === selected;
    const lunarDay = lunar.get(cell.key);
    const dayFestivals = festivals.get(cell.key) ?? NO_FESTIVALS;
    const cellTitle = [festivalTitle(dayFestivals, language), lunarDay ? lunarTitle(lunarDay, language) : null]
      .filter((line) => line !== null)
      .join('\n');
    const label = dayCellLabel(cell.key, language, {
      today: cell.key === todayKey,
      festivals: festivalLine(dayFestivals, language),
      pending: pendingByDay.get(cell.key) ?? 0,
    });
    return (
      <button
        key={index}
        type="button"
        role="gridcell"
        data-day={cell.key}
        tabIndex={cell.key === tabStop ? 0 : -1}
        class={dayCellClass(cell.key, index % 7, todayKey, selected, isNationalHoliday(dayFestivals))}
        aria-selected={isSelected ? 'true' : 'false'}
        aria-current={cell.key === todayKey ? 'date' : undefined}
        title={cellTitle === '' ? undefined : cellTitle}
        onFocus={() => setFocused(cell.key)}
        onClick={() => toggle(cell.key)}
        onPointerEnter={() => setHovered(cell.key)}
        onPointerLeave={() => setHovered((current) => (current === cell.key ? null : current))}
      >
        {/* The day's number for the eye; its full name for a screen reader, which names the cell by it. */}
        <span aria-hidden="true">{localiseNumber(cell.day, language)}</span>
        <span class="visually-hidden">{label}</span>
        {adLabels?.[index] && <AdLabel label={adLabels[index]} />}
        {showTithi && lunarDay && <TithiMark day={lunarDay} language={language} />}
        {dayFestivals.length > 0 && (
          <span
            class={isNationalHoliday(dayFestivals) ? 'calendar__festival calendar__festival--holiday' : 'calendar__festival'}
            aria-hidden="true"
          />
        )}
        {status && <span class={`calendar__dot calendar__dot--${status}`} aria-hidden="true" />}
      </button>
    );
  };

  const pending = footer ? pendingText(footer.pending, language) : null;

  return (
    // A section, so its header and footer belong to the panel, not the page.
    <section
      ref={section}
      class="calendar"
      aria-label={language === 'np' ? 'नेपाली पात्रो' : 'Nepali calendar'}
      lang={language === 'np' ? 'ne' : undefined}
      tabIndex={-1}
    >
      <MonthHeader
        viewed={viewed}
        onShift={setViewed}
        title={
          <>
            <span class="calendar__title-bs">{title}</span>
            {adSpan !== '' && <span class="calendar__title-ad">{adSpan}</span>}
          </>
        }
        onTitle={goToday}
        onClose={onClose}
        language={language}
      />
      {grid.ok ? (
        <>
          <div
            role="grid"
            aria-label={adSpan === '' ? title : `${title}, ${adSpan}`}
            class="calendar__month"
            onKeyDown={onGridKey}
            onFocusIn={() => setFocusWithin(true)}
            onFocusOut={(event) => {
              if (!(event.currentTarget as HTMLElement).contains(event.relatedTarget as Node | null)) setFocusWithin(false);
            }}
          >
            <WeekdayRow names={weekdayAbbreviations[language]} fullNames={weekdayNames[language]} />
            <div ref={gridRef} class={adLabels ? 'calendar__grid calendar__grid--ad' : 'calendar__grid'}>
              {Array.from({ length: grid.cells.length / 7 }, (_, row) => (
                <div key={row} role="row" class="calendar__week">
                  {grid.cells.slice(row * 7, row * 7 + 7).map((cell, column) => renderCell(cell, row * 7 + column))}
                </div>
              ))}
            </div>
          </div>
        </>
      ) : (
        <p class="calendar__error">{grid.error}</p>
      )}
      {footer && (
        <footer class="calendar__footer" role="group" aria-label={language === 'np' ? 'दिन' : 'Day'}>
          <span class="calendar__footer-date">{`${footer.weekday} · ${footer.adDate}`}</span>
          {pending && <span class="calendar__footer-tasks">{pending}</span>}
          {footerFestival && (
            <span
              class={
                isNationalHoliday(footerFestivals)
                  ? 'calendar__footer-festival calendar__footer-festival--holiday'
                  : 'calendar__footer-festival'
              }
              title={`${footerFestival}\n${HOLIDAY_SOURCE_NOTE[language]}`}
            >
              {footerFestival}
            </span>
          )}
          {footerLunar && (
            // The tithi and the NS date each on a line of their own; the separator reads between them.
            <span class="calendar__footer-lunar" title={footerLunarLine}>
              <span>{tithiUntil(footerLunar, language, { dayKey: footerDay, zone })}</span>
              <span class="calendar__footer-sep"> · </span>
              <span>{nsDateText(footerLunar, language)}</span>
            </span>
          )}
        </footer>
      )}
    </section>
  );
}
