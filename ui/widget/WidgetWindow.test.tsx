// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DEFAULT_SETTINGS, type SettingsRecord } from '../settings';
import { setHostBridge } from '../shell';
import { FakeHost } from '../shell/testing';
import { addDays, todayDayKey } from '../tasks';
import { WidgetWindow } from './WidgetWindow';

let host: FakeHost;

beforeEach(() => {
  host = new FakeHost();
  setHostBridge(host.bridge('main'));
});

afterEach(() => {
  cleanup();
  setHostBridge(undefined);
  vi.restoreAllMocks();
});

function storedTask(id: string, daysFromToday: number, completed = false) {
  return {
    id,
    title: `Task ${id}`,
    endDate: addDays(todayDayKey(), daysFromToday),
    completed,
    completedAt: completed ? '2025-01-01T00:00:00.000Z' : null,
    createdAt: `2025-01-01T00:00:0${id.length}.000Z`,
    transferCount: 0,
  };
}

async function open(settings: Partial<SettingsRecord> = {}, tasks: unknown[] = []) {
  host.files.set('settings.json', { settings: { ...DEFAULT_SETTINGS, ...settings } });
  host.files.set('tasks.json', { tasks });
  const view = render(<WidgetWindow />);
  // Ready once the settings listener is registered and the tasks were read.
  await waitFor(() => {
    expect(host.callsOf('event.listen').map((c) => c.event)).toEqual(
      expect.arrayContaining(['settings-changed', 'tasks-changed']),
    );
  });
  const root = view.container.firstElementChild as HTMLElement;
  const $ = (selector: string) => root.querySelector(selector) as HTMLElement | null;
  return { view, root, $ };
}

const sizes = () => host.callsOf('window.set_size').map((c) => `${c.width}x${c.height}`);

/** Delivers a broadcast to the widget as another window would send it. */
async function broadcast(event: string, payload: unknown) {
  await act(async () => {
    await host.bridge('settings').invoke('event.emit', { event, payload });
  });
}

describe('WidgetWindow view tree', () => {
  it.each<[Partial<SettingsRecord>, string]>([
    [{}, 'widget widget--default'],
    [{ layout: 'horizontal' }, 'widget widget--horizontal'],
    [{ nepaliDisplay: true }, 'widget widget--default widget--nepali'],
    [{ layout: 'horizontal', nepaliDisplay: true }, 'widget widget--horizontal widget--nepali'],
  ])('%o: root classes %s', async (settings, classes) => {
    const { root, $ } = await open(settings);
    await waitFor(() => expect(root.className).toBe(classes));
    const horizontal = settings.layout === 'horizontal';
    const date = $('.widget__date') as HTMLButtonElement;
    expect(date.type).toBe('button');
    // In either layout the tooltip gives the date shown, then the AD date in full.
    expect(date.getAttribute('title')).toMatch(new RegExp(`^${date.textContent}\n\\w+day, \\d{1,2} \\w+ \\d{4}$`));
    expect($('.widget__divider') !== null).toBe(horizontal);
    expect($('.widget__divider')?.getAttribute('aria-hidden') ?? 'true').toBe('true');
  });

  it('shows the time with its meridiem, and no meridiem in 24-hour form', async () => {
    const { $ } = await open();
    expect($('.widget__time')?.firstChild?.textContent).toMatch(/^\d\d:\d\d$/);
    expect($('.widget__meridiem')?.textContent).toMatch(/^(AM|PM)$/);
    await broadcast('settings-changed', { ...DEFAULT_SETTINGS, timeFormat: '24' });
    expect($('.widget__meridiem')).toBeNull();
  });

  it('gives screen readers the time as one phrase, read when reached and never announced', async () => {
    const { $ } = await open({ clockZone: 'nepal' });
    const time = $('.widget__time')!;
    expect([time.getAttribute('role'), time.getAttribute('aria-live')]).toEqual(['timer', 'off']);
    await waitFor(() => expect(time.getAttribute('aria-label')).toMatch(/^\d\d:\d\d (AM|PM), Nepal time$/));
    await broadcast('settings-changed', { ...DEFAULT_SETTINGS, timeFormat: '24', nepaliDisplay: true });
    await waitFor(() => expect(time.getAttribute('aria-label')).toMatch(/^[०-९]{2}:[०-९]{2}$/));
  });

  it('takes a broadcast record as a read would: bad members fall back, other payloads are ignored', async () => {
    const { root, $ } = await open();
    await broadcast('settings-changed', { layout: 'vertical', timeFormat: 24, nepaliDisplay: 'yes', extra: { deep: [] } });
    await waitFor(() => expect(root.className).toBe('widget widget--default widget--nepali'));
    expect($('.widget__meridiem')).toBeNull();
    for (const payload of [null, 'horizontal', [{ layout: 'horizontal' }]]) await broadcast('settings-changed', payload);
    expect(root.className).toBe('widget widget--default widget--nepali');
  });

  it('tags the time NPT in Nepal time, नेपाल in the Nepali display, nothing in local time', async () => {
    const { $ } = await open({ clockZone: 'nepal' });
    await waitFor(() => expect($('.widget__zone')?.textContent).toBe('NPT'));
    expect($('.widget__zone')?.getAttribute('title')).toMatch(/^Nepal time \(UTC\+05:45\)/);
    // Inside the time, after the meridiem.
    expect($('.widget__time .widget__meridiem + .widget__zone')).not.toBeNull();
    await broadcast('settings-changed', { ...DEFAULT_SETTINGS, clockZone: 'nepal', nepaliDisplay: true });
    expect($('.widget__zone')?.textContent).toBe('नेपाल');
    await broadcast('settings-changed', { ...DEFAULT_SETTINGS });
    expect($('.widget__zone')).toBeNull();
  });

  it('lays out four action buttons and a separator', async () => {
    const { $ } = await open();
    const actions = [...($('.widget__actions')?.children ?? [])];
    expect(actions.map((el) => [el.tagName, el.className, el.getAttribute('title'), el.getAttribute('aria-label')])).toEqual([
      ['BUTTON', 'widget__icon-btn', 'Tasks', 'Tasks'],
      ['BUTTON', 'widget__icon-btn', 'Settings', 'Open settings'],
      ['SPAN', 'widget__actions-sep', null, null],
      ['BUTTON', 'widget__icon-btn', 'Minimise to system tray', 'Minimise to system tray'],
      ['BUTTON', 'widget__icon-btn widget__icon-btn--danger', 'Exit Velmorane', 'Exit Velmorane'],
    ]);
    expect(actions.map((el) => el.querySelector('i')?.className ?? null)).toEqual([
      'fa-solid fa-bell',
      'fa-solid fa-gear',
      null,
      'fa-solid fa-minus',
      'fa-solid fa-power-off',
    ]);
    expect(actions.every((el) => el.tagName !== 'BUTTON' || (el as HTMLButtonElement).type === 'button')).toBe(true);
  });

  it('names its buttons in Nepali in the Nepali display', async () => {
    const { $ } = await open({ nepaliDisplay: true });
    const buttons = [...($('.widget__actions')?.querySelectorAll('button') ?? [])];
    expect(buttons.map((el) => [el.getAttribute('title'), el.getAttribute('aria-label')])).toEqual([
      ['कार्यहरू', 'कार्यहरू'],
      ['सेटिङ', 'सेटिङ खोल्नुहोस्'],
      ['सिस्टम ट्रेमा सानो पार्नुहोस्', 'सिस्टम ट्रेमा सानो पार्नुहोस्'],
      ['Velmorane बन्द गर्नुहोस्', 'Velmorane बन्द गर्नुहोस्'],
    ]);
  });

  it.each([
    [
      'two overdue and one due today',
      [storedTask('a', -2), storedTask('bb', -1), storedTask('ccc', 0)],
      'Tasks — 2 past their end date',
      'widget__icon-btn widget__icon-btn--alert-overdue',
    ],
    [
      'three due today',
      [storedTask('a', 0), storedTask('bb', 0), storedTask('ccc', 0), storedTask('dddd', 3)],
      'Tasks — 3 due today',
      'widget__icon-btn widget__icon-btn--alert-due',
    ],
    ['only upcoming or completed', [storedTask('a', 2), storedTask('bb', -3, true)], 'Tasks', 'widget__icon-btn'],
  ])('bell with %s', async (_name, tasks, title, classes) => {
    const { $ } = await open({}, tasks);
    const bell = $('.widget__actions button') as HTMLElement;
    await waitFor(() => expect(bell.getAttribute('title')).toBe(title));
    expect(bell.getAttribute('aria-label')).toBe(title);
    expect(bell.className).toBe(classes);
  });

  it('tints the background from the settings and turns it opaque under the pointer', async () => {
    const { root } = await open({ backgroundColor: '#102030', foregroundColor: '#ABC', backgroundOpacity: 0 });
    await waitFor(() => expect(root.style.getPropertyValue('--widget-bg')).toBe('rgba(16, 32, 48, 0)'));
    expect(root.style.getPropertyValue('--widget-fg')).toBe('#ABC');
    fireEvent.pointerEnter(root);
    expect(root.style.getPropertyValue('--widget-bg')).toBe('rgba(16, 32, 48, 1)');
    fireEvent.pointerLeave(root);
    expect(root.style.getPropertyValue('--widget-bg')).toBe('rgba(16, 32, 48, 0)');
  });
});

describe('WidgetWindow without a tray', () => {
  const minimise = '.widget__icon-btn[aria-label="Minimise to system tray"]';

  it.each([
    [true, 'Minimise to system tray'],
    [false, 'Hide the widget (no system tray here: start Velmorane again to show it)'],
  ])('with a tray icon %s the minimise button is titled "%s" once the pointer comes over', async (trayIcon, title) => {
    host.on('app.platform', () => ({ os: 'linux', trayIcon }));
    const { root, $ } = await open();
    // Asked at start (for the text scale too) and again as the pointer comes over.
    await waitFor(() => expect(host.callsOf('app.platform')).toHaveLength(1));
    fireEvent.pointerEnter(root);
    await waitFor(() => expect(host.callsOf('app.platform')).toHaveLength(2));
    await waitFor(() => expect($(minimise)!.getAttribute('title')).toBe(title));
  });

  it('keeps the tray wording when the host cannot say', async () => {
    host.fail('app.platform');
    const { root, $ } = await open();
    fireEvent.pointerEnter(root);
    await waitFor(() => expect(host.callsOf('app.platform')).toHaveLength(2));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect($(minimise)!.getAttribute('title')).toBe('Minimise to system tray');
  });
});

describe('WidgetWindow settings and resizing', () => {
  it('grows the window by the desktop\'s text scale', async () => {
    host.on('app.platform', () => ({ os: 'linux', trayIcon: true, textScale: 2 }));
    await open();
    await waitFor(() => expect(sizes().at(-1)).toBe('440x172'));
  });

  it('resizes on open and on layout, weekday and panel changes only', async () => {
    const { root, $ } = await open();
    await waitFor(() => expect(sizes()).toEqual(['220x86']));

    await broadcast('settings-changed', { ...DEFAULT_SETTINGS, backgroundColor: '#000', nepaliDisplay: true, timeFormat: '24' });
    expect(root.className).toBe('widget widget--default widget--nepali');
    await broadcast('settings-changed', { ...DEFAULT_SETTINGS, showWeekday: true });
    await waitFor(() => expect(sizes()).toEqual(['220x86', '220x86']));

    await broadcast('settings-changed', { ...DEFAULT_SETTINGS, layout: 'horizontal', showWeekday: true });
    await waitFor(() => expect(sizes()).toEqual(['220x86', '220x86', '374x40']));

    fireEvent.click($('.widget__date') as HTMLElement);
    await waitFor(() => expect(sizes().at(-1)).toBe('374x360'));
    expect(sizes()).toHaveLength(4);
  });

  it("keeps the window at its placement's level, on open and on each change", async () => {
    const levels = () =>
      host.calls
        .filter((c) => c.op === 'window.set_always_on_top' || c.op === 'window.set_always_on_bottom')
        .map((c) => `${c.op.endsWith('top') ? 'top' : 'bottom'} ${String(c.args.alwaysOnTop ?? c.args.alwaysOnBottom)}`);
    await open({ placement: 'desktop' });
    await waitFor(() => expect(levels()).toEqual(['bottom false', 'top true', 'top false', 'bottom true']));
    await broadcast('settings-changed', { ...DEFAULT_SETTINGS, placement: 'normal' });
    await waitFor(() => expect(levels().slice(4)).toEqual(['top false', 'bottom false']));
    await broadcast('settings-changed', { ...DEFAULT_SETTINGS, placement: 'normal', layout: 'horizontal' });
    await broadcast('settings-changed', { ...DEFAULT_SETTINGS });
    await waitFor(() => expect(levels().slice(6)).toEqual(['bottom false', 'top true']));
    expect(host.callsOf('window.set_always_on_top').every((c) => c.label === 'main')).toBe(true);
  });

  it('logs a placement the shell refuses', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    host.fail('window.set_always_on_bottom');
    await open();
    await waitFor(() => expect(log).toHaveBeenCalledWith('[widget] placement failed:', expect.any(Error)));
  });

  it('takes the stored layout when it arrives', async () => {
    await open({ layout: 'horizontal' });
    await waitFor(() => expect(sizes()).toEqual(['220x86', '330x40']));
  });

  it('ignores a settings event without a payload', async () => {
    const { root } = await open({ layout: 'horizontal' });
    await broadcast('settings-changed', null);
    expect(root.className).toBe('widget widget--horizontal');
  });

  it('opens the panel upwards over the date and closes it back down', async () => {
    host.on('window.outer_position', () => ({ x: 40, y: 500 }));
    const { root, $ } = await open();
    const date = $('.widget__date') as HTMLElement;
    expect(date.getAttribute('aria-expanded')).toBe('false');

    fireEvent.click(date);
    expect(date.getAttribute('aria-expanded')).toBe('true');
    expect(root.className).toBe('widget widget--default widget--expanded');
    const panel = $('.widget__panel');
    expect(panel?.hasAttribute('data-no-drag')).toBe(true);
    expect(panel?.querySelector('.calendar')).not.toBeNull();
    await waitFor(() => expect(host.callsOf('window.set_position').at(-1)).toMatchObject({ x: 40, y: 180 }));
    expect(sizes().at(-1)).toBe('248x406');

    fireEvent.keyDown(window, { key: 'Escape' });
    expect(date.getAttribute('aria-expanded')).toBe('false');
    expect($('.widget__panel')).toBeNull();
    host.on('window.outer_position', () => ({ x: 40, y: 180 }));
    await waitFor(() => expect(host.callsOf('window.set_position').at(-1)).toMatchObject({ x: 40, y: 500 }));
    expect(sizes().at(-1)).toBe('220x86');
  });

  it('tells the host the card shape once, and again when the host did not take it', async () => {
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue(
      { left: 0, top: 0, width: 220, height: 86, x: 0, y: 0, right: 220, bottom: 86, toJSON: () => ({}) } as DOMRect,
    );
    host.failNext('window.set_shape');
    await open();
    await waitFor(() => expect(host.callsOf('window.set_shape')).toHaveLength(1));
    expect(host.callsOf('window.set_shape')[0]).toMatchObject({
      rects: [{ x: 0, y: 0, width: 220, height: 86 }],
      viewport: { width: window.innerWidth, height: window.innerHeight },
    });
    await act(async () => { window.dispatchEvent(new Event('resize')); });
    await act(async () => { window.dispatchEvent(new Event('resize')); });
    // Refused once, told again at the next change; then not again for the same shape.
    await waitFor(() => expect(host.callsOf('window.set_shape')).toHaveLength(2));
  });

  it('with no room above opens the panel under the bar, keeping moves off while it is open', async () => {
    host.on('window.outer_position', () => ({ x: 40, y: 40 }));
    host.on('window.current_monitor', () => ({ workArea: { position: { x: 0, y: 0 }, size: { width: 1280, height: 800 } } }));
    const { root, $ } = await open();
    await waitFor(() => expect(host.callsOf('window.keep_moves').at(-1)).toMatchObject({ keep: true }));
    fireEvent.click($('.widget__date')!);
    await waitFor(() => expect(root.className).toBe('widget widget--default widget--expanded widget--panel-below'));
    expect(host.callsOf('window.keep_moves').at(-1)).toMatchObject({ keep: false });
    await waitFor(() => expect(host.callsOf('window.set_position').at(-1)).toMatchObject({ x: 40, y: 40 }));
  });

  it('closed by its own button, the panel leaves the widget at rest with the keyboard on the date', async () => {
    const { root, $ } = await open({ backgroundColor: '#102030', backgroundOpacity: 0.5 });
    const date = $('.widget__date') as HTMLButtonElement;
    fireEvent.pointerEnter(root);
    fireEvent.click(date);
    await waitFor(() => expect(document.activeElement?.classList.contains('calendar')).toBe(true));
    expect(root.style.getPropertyValue('--widget-bg')).toBe('rgba(16, 32, 48, 1)');
    // The window shrinks away from the pointer: no pointerleave follows the click.
    fireEvent.click(screen.getByRole('button', { name: 'Close the calendar' }));
    expect($('.widget__panel')).toBeNull();
    expect(root.style.getPropertyValue('--widget-bg')).toBe('rgba(16, 32, 48, 0.5)');
    expect(document.activeElement).toBe(date);
    fireEvent.pointerMove(root);
    expect(root.style.getPropertyValue('--widget-bg')).toBe('rgba(16, 32, 48, 1)');
  });

  it('stops listening and drops a late settings read when closed', async () => {
    let answer: (value: unknown) => void = () => undefined;
    host.on('store.get', () => new Promise((resolve) => (answer = resolve)));
    const view = render(<WidgetWindow />);
    await waitFor(() => expect(host.callsOf('store.get')).not.toHaveLength(0));
    view.unmount();
    answer([{ ...DEFAULT_SETTINGS, layout: 'horizontal' }, true]);
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(host.callsOf('event.listen').map((c) => c.event)).not.toContain('settings-changed');
  });

  it('ends the settings listener on close', async () => {
    const { view } = await open();
    view.unmount();
    await waitFor(() => expect(host.callsOf('event.unlisten').map((c) => c.event)).toContain('settings-changed'));
  });
});

describe('WidgetWindow drag', () => {
  function press(target: Element, init: { button?: number; x?: number; y?: number } = {}) {
    fireEvent.pointerDown(target, { button: init.button ?? 0, screenX: init.x ?? 100, screenY: init.y ?? 100, bubbles: true });
  }
  function moveTo(x: number, y: number) {
    fireEvent.pointerMove(window, { screenX: x, screenY: y });
  }
  const drags = () => host.callsOf('window.start_dragging').length;

  it('starts at 4 pixels of travel, not at 3', async () => {
    const { $ } = await open();
    const time = $('.widget__time') as HTMLElement;
    press(time);
    moveTo(103, 100);
    moveTo(100, 97);
    fireEvent.pointerUp(window);
    moveTo(110, 110);
    await Promise.resolve();
    expect(drags()).toBe(0);

    press(time);
    moveTo(102, 102);
    moveTo(100, 104);
    await waitFor(() => expect(drags()).toBe(1));
    // Tracking ended with the drag.
    moveTo(200, 200);
    await Promise.resolve();
    expect(drags()).toBe(1);
  });

  it('ignores secondary buttons, buttons and the panel', async () => {
    const { $ } = await open();
    press($('.widget__time') as HTMLElement, { button: 2 });
    moveTo(120, 120);
    press($('.widget__date') as HTMLElement);
    moveTo(120, 120);
    press($('.fa-gear') as HTMLElement);
    moveTo(120, 120);
    fireEvent.click($('.widget__date') as HTMLElement);
    press($('.calendar__grid') as HTMLElement);
    moveTo(140, 140);
    await Promise.resolve();
    expect(drags()).toBe(0);
  });

  it('logs a drag the shell refuses', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    host.fail('window.start_dragging');
    const { $ } = await open();
    press($('.widget__time') as HTMLElement);
    moveTo(104, 100);
    await waitFor(() => expect(log).toHaveBeenCalledWith('[widget] startDragging failed:', expect.any(Error)));
  });
});

describe('WidgetWindow actions', () => {
  const creations = () => host.callsOf('webview.create_webview_window');

  it('opens the settings window once and focuses it the second time', async () => {
    await open();
    fireEvent.click(screen.getByRole('button', { name: 'Open settings' }));
    await waitFor(() => expect(creations()).toHaveLength(1));
    expect(creations()[0]).toEqual({
      label: 'settings',
      url: 'index.html?window=settings',
      title: 'Velmorane Settings',
      width: 400,
      height: 700,
      resizable: false,
      decorations: true,
      transparent: false,
      alwaysOnTop: false,
      skipTaskbar: false,
      center: true,
    });
    fireEvent.click(screen.getByRole('button', { name: 'Open settings' }));
    await waitFor(() => expect(host.callsOf('window.set_focus')).toEqual([{ label: 'settings' }]));
    expect(creations()).toHaveLength(1);
  });

  it('a quick double click still opens one window', async () => {
    await open();
    const gear = screen.getByRole('button', { name: 'Open settings' });
    fireEvent.click(gear);
    fireEvent.click(gear);
    await waitFor(() => expect(creations()).toHaveLength(1));
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(creations()).toHaveLength(1);
  });

  it('opens the tasks window from the bell, resizable with a minimum size', async () => {
    await open();
    fireEvent.click(screen.getByRole('button', { name: 'Tasks' }));
    await waitFor(() => expect(creations()).toHaveLength(1));
    expect(creations()[0]).toMatchObject({
      label: 'tasks',
      url: 'index.html?window=tasks',
      title: 'Velmorane Tasks',
      width: 500,
      height: 620,
      resizable: true,
      minWidth: 420,
      minHeight: 460,
      decorations: true,
      transparent: false,
      alwaysOnTop: false,
      skipTaskbar: false,
      center: true,
    });
  });

  it.each([
    ['settings', 'Open settings'],
    ['tasks', 'Tasks'],
  ])('logs a %s window that cannot be created', async (label, name) => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    host.fail('webview.create_webview_window');
    await open();
    fireEvent.click(screen.getByRole('button', { name }));
    await waitFor(() => expect(log).toHaveBeenCalledWith(`[${label}] failed to open window:`, expect.any(Error)));
  });

  it.each([
    ['Minimise to system tray', 'hide_to_tray', '[widget] hide to tray failed:'],
    ['Exit Velmorane', 'quit_app', '[widget] quit failed:'],
  ])('%s calls %s and logs its failure', async (name, command, message) => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await open();
    fireEvent.click(screen.getByRole('button', { name }));
    await waitFor(() => expect(host.callsOf(command)).toEqual([{}]));
    expect(log).not.toHaveBeenCalled();
    host.fail(command);
    fireEvent.click(screen.getByRole('button', { name }));
    await waitFor(() => expect(log).toHaveBeenCalledWith(message, expect.any(Error)));
  });
});

describe('WidgetWindow lunar day', () => {
  it.each([
    {
      what: "today's festival, tithi and NS date",
      settings: { clockZone: 'nepal' },
      title: 'Baisakh 1, 2082\nMonday, 14 April 2025\nNew Year · public holiday\nKrishna Pratipada until 06:59 · NS 1145 Chaula Ga 1',
    },
    {
      what: 'no festival while they are off',
      settings: { clockZone: 'nepal', showFestivals: false },
      title: 'Baisakh 1, 2082\nMonday, 14 April 2025\nKrishna Pratipada until 06:59 · NS 1145 Chaula Ga 1',
    },
  ] as const)("tells $what in the date's tooltip in Nepal time, once the pointer has come over the widget", async (row) => {
    vi.useFakeTimers({ toFake: ['Date'] });
    // 01:45 on 14 April 2025 in Nepal, still 13 April west of it.
    vi.setSystemTime(new Date('2025-04-13T20:00:00Z'));
    try {
      const { root, $ } = await open(row.settings);
      await waitFor(() => expect($('.widget__date')?.textContent).toBe('Baisakh 1, 2082'));
      // Nothing loads the reckoning before the pointer comes.
      expect($('.widget__date')?.title).toBe('Baisakh 1, 2082\nMonday, 14 April 2025');
      fireEvent.pointerEnter(root);
      await waitFor(() => expect($('.widget__date')?.title).toBe(row.title), { timeout: 15_000 });
      // And it stays so: nothing arrives late to change it.
      await new Promise((resolve) => setTimeout(resolve, 100));
      expect($('.widget__date')?.title).toBe(row.title);
    } finally {
      vi.useRealTimers();
    }
  });
});
