import { render } from 'preact';
import './styles/base.css';
import { chooseView } from './widget/route';

// Routing: the `window` query parameter picks the view; the host opens the
// widget with no query.
const view = chooseView(window.location.search);
document.documentElement.dataset.window = view;
const root = document.getElementById('root');
if (root) render(<div>{view}</div>, root);
