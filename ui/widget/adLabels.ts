import type { CalendarCell } from '../bsmonth';

/** Short AD month names for the calendar's corners; English in both displays, like the footer's AD date. */
export const AD_MONTH_SHORT: readonly string[] = Object.freeze([
  'Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec',
]);

export interface AdCellLabel {
  /** The AD day of the month, in ASCII digits. */
  day: string;
  /** The AD month's short name on its 1st, shown in place of the day; else null. */
  month: string | null;
}

/**
 * The AD label of each of the grid's cells, null for a blank one. The header
 * names the AD months the BS month spans; the cell of the AD 1st names its month.
 */
export function adCellLabels(cells: readonly CalendarCell[]): (AdCellLabel | null)[] {
  return cells.map((cell) => {
    if (cell.kind === 'blank') return null;
    // A day key is "YYYY-MM-DD".
    const day = Number(cell.key.slice(8, 10));
    return { day: String(day), month: day === 1 ? AD_MONTH_SHORT[Number(cell.key.slice(5, 7)) - 1] : null };
  });
}
