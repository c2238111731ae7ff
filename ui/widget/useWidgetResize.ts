import { useEffect, useState } from 'preact/hooks';
import { getCurrentWindow } from '../shell';
import { WidgetResizer } from './resizePass';

/**
 * Fits the window to the layout and the panel: one pass on open and one on
 * every change of layout, weekday, panel or text scale, nothing else. Gives whether the
 * panel opens under the bar (no room above it).
 */
export function useWidgetResize(layout: string, showWeekday: boolean, expanded: boolean, textScale = 1): boolean {
  const [panelBelow, setPanelBelow] = useState(false);
  const [resizer] = useState(
    () => new WidgetResizer(getCurrentWindow, undefined, (below) => setPanelBelow(below)),
  );

  useEffect(() => () => resizer.dispose(), [resizer]);

  useEffect(() => {
    void resizer.request({ layout, showWeekday, expanded, textScale });
  }, [resizer, layout, showWeekday, expanded, textScale]);

  return panelBelow;
}
