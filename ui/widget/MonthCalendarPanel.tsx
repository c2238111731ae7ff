import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import type { Language } from '../bs';
import { MonthHeader, REST_COLUMN, WeekdayRow, buildMonthGrid, monthTitle, type CalendarCell } from '../bsmonth';
import { lunarLine, lunarTitle, tithiMark, useLunarDays, type LunarDay } from '../lunar';
import { dateFromDayKey, dayKeyFromDate, type DayKey, type Task } from '../tasks';
import type { ClockZone } from '../zone';
import { adCellLabels, type AdCellLabel } from './adLabels';
import {
  bsDayOf,
  dayStatusMap,
  footerRecord,
  initialViewedMonth,
  pendingText,
  todayKeyIn,
} from './calendar';
import { localiseNumber, weekdayAbbreviations } from './clockText';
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
}

const NO_TASKS: readonly Task[] = [];

function dayCellClass(key: DayKey, column: number, todayKey: DayKey, selected: DayKey | null): string {
  const classes = ['calendar__cell', 'calendar__day'];
  if (key === todayKey) classes.push('calendar__day--today');
  if (key === selected) classes.push('calendar__day--selected');
  if (column === REST_COLUMN) classes.push('calendar__day--rest');
  return classes.join(' ');
}

function AdLabel({ label }: { label: AdCellLabel }) {
  return (
    <>
      {label.month && (
        <span class="calendar__ad-month" aria-hidden="true">
          {label.month}
        </span>
      )}
      <span class="calendar__ad" aria-hidden="true">
        {label.day}
      </span>
    </>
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
}: MonthCalendarPanelProps) {
  const [viewed, setViewed] = useState(() => initialViewedMonth(now, zone));
  const [selected, setSelected] = useState<DayKey | null>(null);
  const [hovered, setHovered] = useState<DayKey | null>(null);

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
  const footerDay = hovered ?? selected ?? todayKey;
  const lunarKeys = useMemo(
    () => [...grid.cells.flatMap((cell) => (cell.kind === 'day' ? [cell.key] : [])), footerDay],
    [grid, footerDay],
  );
  const lunar = useLunarDays(lunarKeys);
  const footerLunar = lunar.get(footerDay);
  const footer = useMemo(() => footerRecord(footerDay, tasks, language), [footerDay, tasks, language]);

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

  const renderCell = (cell: CalendarCell, index: number) => {
    if (cell.kind === 'blank') return <span key={index} class="calendar__cell" aria-hidden="true" />;
    const status = statuses.get(cell.key);
    const isSelected = cell.key === selected;
    const lunarDay = lunar.get(cell.key);
    return (
      <button
        key={index}
        type="button"
        class={dayCellClass(cell.key, index % 7, todayKey, selected)}
        aria-pressed={isSelected ? 'true' : 'false'}
        title={lunarDay ? lunarTitle(lunarDay, language) : undefined}
        onClick={() => toggle(cell.key)}
        onPointerEnter={() => setHovered(cell.key)}
        onPointerLeave={() => setHovered((current) => (current === cell.key ? null : current))}
      >
        {localiseNumber(cell.day, language)}
        {adLabels?.[index] && <AdLabel label={adLabels[index]} />}
        {showTithi && lunarDay && <TithiMark day={lunarDay} language={language} />}
        {status && <span class={`calendar__dot calendar__dot--${status}`} aria-hidden="true" />}
      </button>
    );
  };

  const pending = footer ? pendingText(footer.pending, language) : null;

  return (
    // A section, so its header and footer belong to the panel, not the page.
    <section ref={section} class="calendar" aria-label="Nepali calendar" tabIndex={-1}>
      <MonthHeader viewed={viewed} onShift={setViewed} title={title} onTitle={goToday} onClose={onClose} />
      {grid.ok ? (
        <>
          <WeekdayRow names={weekdayAbbreviations[language]} />
          <div class={adLabels ? 'calendar__grid calendar__grid--ad' : 'calendar__grid'}>
            {grid.cells.map(renderCell)}
          </div>
        </>
      ) : (
        <p class="calendar__error">{grid.error}</p>
      )}
      {footer && (
        <footer class="calendar__footer" role="group" aria-label={language === 'np' ? 'दिन' : 'Day'}>
          <span class="calendar__footer-date">{`${footer.weekday} · ${footer.adDate}`}</span>
          {pending && <span class="calendar__footer-tasks">{pending}</span>}
          {footerLunar && (
            <span class="calendar__footer-lunar" title={lunarLine(footerLunar, language)}>
              {lunarLine(footerLunar, language)}
            </span>
          )}
        </footer>
      )}
    </section>
  );
}
