import { render, type ComponentType } from 'preact';
import '@fortawesome/fontawesome-free/css/fontawesome.css';
import '@fortawesome/fontawesome-free/css/solid.css';
import './styles/base.css';
import './styles/widget.css';
import './styles/calendar.css';
import { WidgetWindow, chooseView, type ViewName } from './widget';
import { SettingsWindow } from './settings';
import { TasksWindow } from './tasks';

const views: Record<ViewName, ComponentType> = {
  widget: WidgetWindow,
  settings: SettingsWindow,
  tasks: TasksWindow,
};

// Routing: the `window` query parameter picks the view; the host opens the
// widget with no query.
const view = chooseView(window.location.search);
document.documentElement.dataset.window = view;
const root = document.getElementById('root');
const View = views[view];
if (root) render(<View />, root);
