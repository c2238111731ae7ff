import { STATUS_FILTERS, type StatusFilter, type TaskCounts } from './taskEntries';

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
}) {
  const { counts, filter, range, onRange } = props;
  return (
    <section class="tasks__filters" aria-label="Filters">
      <div class="tasks__chips" role="group" aria-label="Status filter">
        {STATUS_FILTERS.map(({ value, label }) => (
          <button
            key={value}
            type="button"
            class={value === filter ? 'tasks__chip tasks__chip--active' : 'tasks__chip'}
            aria-pressed={value === filter}
            onClick={() => props.onFilter(value)}
          >
            {label}
            <span class="tasks__chip-count">{counts[value]}</span>
          </button>
        ))}
      </div>
      <div class="tasks__range">
        <label class="tasks__field">
          <span class="tasks__field-label">End date from</span>
          <input
            type="date"
            class="tasks__input tasks__input--date"
            value={range.from}
            onInput={(event) => onRange({ from: event.currentTarget.value })}
          />
        </label>
        <label class="tasks__field">
          <span class="tasks__field-label">to</span>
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
          Clear dates
        </button>
      </div>
    </section>
  );
}
