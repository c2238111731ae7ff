import { useState } from 'preact/hooks';
import { localiseDigits, type Language } from '../bs';
import { STATUS_FILTERS, type StatusFilter, type TaskCounts } from './taskEntries';
import { Icon } from './cardParts';
import { tasksTexts } from './tasksTexts';

export interface DateRange {
  from: string;
  to: string;
}

export const NO_RANGE: DateRange = { from: '', to: '' };

/** The status chips with their counts, and the inclusive end-date range. */
export function TaskFilters(props: {
  counts: TaskCounts;
  filter: StatusFilter;
  onFilter: (filter: StatusFilter) => void;
  range: DateRange;
  onRange: (change: Partial<DateRange>) => void;
  language?: Language;
}) {
  const { counts, filter, range, onRange } = props;
  const language = props.language ?? 'en';
  const texts = tasksTexts(language);
  // The range folds away while it is empty, so the list keeps the height.
  const [unfolded, setUnfolded] = useState(false);
  const hasRange = range.from !== '' || range.to !== '';
  const showRange = unfolded || hasRange;
  return (
    <section class="tasks__filters" aria-label={texts.filtersLabel}>
      <div class="tasks__chips" role="group" aria-label={texts.statusFilterLabel}>
        {STATUS_FILTERS.map(({ value }) => (
          <button
            key={value}
            type="button"
            class={value === filter ? 'tasks__chip tasks__chip--active' : 'tasks__chip'}
            aria-pressed={value === filter}
            onClick={() => props.onFilter(value)}
          >
            {texts.filterLabels[value]}
            <span class="tasks__chip-count">{localiseDigits(String(counts[value]), language)}</span>
          </button>
        ))}
      </div>
      <button
        type="button"
        class="task__action tasks__range-toggle"
        title={texts.rangeToggle}
        aria-label={texts.rangeToggle}
        aria-expanded={showRange ? 'true' : 'false'}
        aria-controls="tasks-range"
        disabled={hasRange}
        onClick={() => setUnfolded((open) => !open)}
      >
        <Icon name="fa-sliders" />
      </button>
      <div class="tasks__range" id="tasks-range" hidden={!showRange}>
        <label class="tasks__field">
          <span class="tasks__field-label">{texts.rangeFrom}</span>
          <input
            type="date"
            class="tasks__input tasks__input--date"
            value={range.from}
            onInput={(event) => onRange({ from: event.currentTarget.value })}
          />
        </label>
        <label class="tasks__field">
          <span class="tasks__field-label">{texts.rangeTo}</span>
          <input
            type="date"
            class="tasks__input tasks__input--date"
            value={range.to}
            onInput={(event) => onRange({ to: event.currentTarget.value })}
          />
        </label>
        <button
          type="button"
          class="tasks__btn tasks__btn--quiet"
          disabled={range.from === '' && range.to === ''}
          onClick={() => onRange(NO_RANGE)}
        >
          {texts.clearDates}
        </button>
      </div>
    </section>
  );
}
