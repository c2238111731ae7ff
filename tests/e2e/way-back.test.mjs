// The keyboard's way back to the widget on the real binary: Ctrl+Alt+V from
// anywhere shows a hidden widget and gives it the keyboard.
import { assert, invoke, launch, openFromWidget, quit, resetData, shownWindow, switchToLabel, test, waitFor } from './harness.mjs';
import { focusedWindowId, widgetWindow, xdotool } from './lib-widget.mjs';

test('Ctrl+Alt+V brings back a hidden widget with the keyboard focus, from another window', async () => {
  resetData();
  const browser = await launch();
  try {
    await openFromWidget(browser, 'tasks');
    await switchToLabel(browser, 'main');
    const hidden = await invoke(browser, 'hide_to_tray');
    assert(hidden.ok, `hide_to_tray: ${hidden.message}`);
    await waitFor(null, () => !shownWindow('main'), 'the widget did not hide');
    xdotool('windowfocus', '--sync', shownWindow('tasks').id);

    xdotool('key', 'ctrl+alt+v');
    await waitFor(null, () => shownWindow('main'), 'Ctrl+Alt+V did not show the widget');
    await waitFor(null, () => focusedWindowId() === widgetWindow().id, 'the widget has not the keyboard');
    // Pressed again while it is in view, it only keeps it there.
    xdotool('key', 'ctrl+alt+v');
    await waitFor(null, () => shownWindow('main') && focusedWindowId() === widgetWindow().id, 'the widget went away');
  } finally {
    await quit(browser);
    resetData();
  }
});
