export type ViewName = 'widget' | 'settings' | 'tasks';

/** Exactly "settings" or "tasks" pick those views; anything else is the widget. */
export function chooseView(search: string): ViewName {
  const value = new URLSearchParams(search).get('window') ?? '';
  return value === 'settings' || value === 'tasks' ? value : 'widget';
}
