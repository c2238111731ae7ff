import { useEffect, useState } from 'preact/hooks';
import { bsLocales, convertAdDayToBs, localiseDigits, type Language } from '../bs';
import {
  MonthHeader,
  REST_COLUMN,
  WeekdayRow,
  buildMonthGrid,
  monthTitle,
  type CalendarCell,
  type ViewedMonth,
} from '../bsmonth';
import { isValidDayKey, type DayKey } from './daykey';
import { tasksTexts } from './tasksTexts';
import '../styles/tasks-picker.css';

/** The BS month of a day, or null outside the BS table. */
function monthOf(day: DayKey): ViewedMonth | null {
  if (!isValidDayKey(day)) return null;
  try {
    const { bs } = convertAdDayToBs(Number(day.slice(0, 4)), Number(day.slice(5, 7)) - 1, Number(day.slice(8, 10)));
    return { year: bs.year, month: bs.month };
  } catch {
    return null;
  }
}

function cellClass(key: DayKey, column: number, today: DayKey, value: string): string {
  const classes = ['calendar__cell', 'calendar__day'];
  if (key === today) classes.push('calendar__day--today');
  if (key === value) classes.push('calendar__day--selected');
  if (column === REST_COLUMN) classes.push('calendar__day--rest');
  return classes.join(' ');
}

/**
 * A BS month grid to pick an end date from: the calendar panel's grid and
 * month navigation, in the display language. It opens on the month of the
 * date picked so far, else on today's.
 */
export function BsDatePicker(props: {
  value: string;
  today: DayKey;
  language: Language;
  onPick: (day: DayKey) => void;
  onClose: () => void;
}) {
  const { value, today, language, onPick, onClose } = props;
  const [viewed, setViewed] = useState<ViewedMonth>(
    () => monthOf(value) ?? monthOf(today) ?? { year: 2000, month: 0 },
  );
  const grid = buildMonthGrid(viewed);
  const todayMonth = monthOf(today);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') {
        // The picker closes first; a card behind it stays.
        event.stopPropagation();
        onClose();
      }
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [onClose]);

  const renderCell = (cell: CalendarCell, index: number) => {
    if (cell.kind === 'blank') return <span key={index} class="calendar__cell" aria-hidden="true" />;
    return (
      <button
        key={index}
        type="button"
        class={cellClass(cell.key, index % 7, today, value)}
        aria-pressed={cell.key === value ? 'true' : 'false'}
        onClick={() => onPick(cell.key)}
      >
        {localiseDigits(String(cell.day), language)}
      </button>
    );
  };

  return (
    <div class="calendar tasks__picker" role="dialog" aria-label={tasksTexts(language).pickerLabel}>
      <MonthHeader
        viewed={viewed}
        onShift={setViewed}
        title={monthTitle(viewed, language)}
        language={language}
        onTitle={() => todayMonth && setViewed(todayMonth)}
        onClose={onClose}
      />
      {grid.ok ? (
        <>
          <WeekdayRow names={bsLocales[language].day.short} />
          <div class="calendar__grid">{grid.cells.map(renderCell)}</div>
        </>
      ) : (
        <p class="calendar__error">{grid.error}</p>
      )}
    </div>
  );
}
