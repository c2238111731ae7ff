import type { ComponentChildren } from 'preact';
import type { Language } from '../bs';
import { REST_COLUMN, canShowNext, canShowPrevious, shiftMonth, type ViewedMonth } from './month';

function NavButton({ label, icon, extraClass = '', disabled, onClick }: {
  label: string;
  icon: string;
  extraClass?: string;
  disabled?: boolean;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      class={`calendar__nav${extraClass}`}
      title={label}
      aria-label={label}
      disabled={disabled}
      onClick={onClick}
    >
      <i class={`fa-solid ${icon}`} aria-hidden="true" />
    </button>
  );
}

export interface MonthHeaderProps {
  viewed: ViewedMonth;
  /** Moves the view by a month, within the months the engine holds. */
  onShift: (next: ViewedMonth) => void;
  /** The month's title; a click goes back to the current month. */
  title: ComponentChildren;
  onTitle: () => void;
  onClose: () => void;
  /** The language of the buttons' names. */
  language?: Language;
}

const HEADER_TEXTS: Readonly<Record<Language, Readonly<Record<'previous' | 'next' | 'today' | 'close', string>>>> =
  Object.freeze({
    en: { previous: 'Previous month', next: 'Next month', today: 'Go to the current month', close: 'Close the calendar' },
    np: { previous: 'अघिल्लो महिना', next: 'अर्को महिना', today: 'यो महिनामा जानुहोस्', close: 'पात्रो बन्द गर्नुहोस्' },
  });

/** A BS month view's header: previous, the title, next, close. */
export function MonthHeader({ viewed, onShift, title, onTitle, onClose, language = 'en' }: MonthHeaderProps) {
  const texts = HEADER_TEXTS[language];
  return (
    <header class="calendar__header">
      <NavButton
        label={texts.previous}
        icon="fa-chevron-left"
        disabled={!canShowPrevious(viewed)}
        onClick={() => onShift(shiftMonth(viewed, -1))}
      />
      <button type="button" class="calendar__title" title={texts.today} onClick={onTitle}>
        {title}
      </button>
      <NavButton
        label={texts.next}
        icon="fa-chevron-right"
        disabled={!canShowNext(viewed)}
        onClick={() => onShift(shiftMonth(viewed, 1))}
      />
      <NavButton label={texts.close} icon="fa-xmark" extraClass=" calendar__nav--close" onClick={onClose} />
    </header>
  );
}

/**
 * The weekday names above a BS month grid, the rest day marked. With
 * `fullNames` it is the grid's row of column headers; without, it is hidden
 * from screen readers as decoration.
 */
export function WeekdayRow({ names, fullNames }: { names: readonly string[]; fullNames?: readonly string[] }) {
  return (
    <div class="calendar__weekdays" role={fullNames ? 'row' : undefined} aria-hidden={fullNames ? undefined : 'true'}>
      {names.map((name, column) => (
        <span
          key={column}
          role={fullNames ? 'columnheader' : undefined}
          aria-label={fullNames?.[column]}
          class={column === REST_COLUMN ? 'calendar__weekday calendar__weekday--rest' : 'calendar__weekday'}
        >
          {name}
        </span>
      ))}
    </div>
  );
}
