// The widget window and its content policy, on the real binary.
import { assert, assertEqual, launch, motifHints, quit, test, waitFor, x11Window } from './harness.mjs';

test('the widget window is 220 × 86 at (40, 40), kept above, off the taskbar, frameless and transparent', async () => {
  const browser = await launch();
  try {
    const window = await waitFor(browser, () => x11Window('Velmorane'), 'no X11 window titled Velmorane');
    assertEqual([window.x, window.y, window.width, window.height], [40, 40, 220, 86], 'geometry');
    assert(/_NET_WM_STATE\(ATOM\) = .*_NET_WM_STATE_ABOVE/.test(window.props), 'not kept above');
    assert(/_NET_WM_STATE\(ATOM\) = .*_NET_WM_STATE_SKIP_TASKBAR/.test(window.props), 'on the taskbar');
    // Motif hints: flags, functions, decorations. Bit 2 of the flags says the
    // decorations field counts; 0 there means no frame and no title bar.
    const motif = motifHints(window.props);
    assert(motif && (motif.flags & 2) !== 0 && motif.decorations === 0, `decorated: ${JSON.stringify(motif)}`);
    assertEqual(window.depth, 32, 'an RGBA visual');
    const background = await browser.execute(() => getComputedStyle(document.body).backgroundColor);
    assertEqual(background, 'rgba(0, 0, 0, 0)', 'the page background');
  } finally {
    await quit(browser);
  }
});

async function clockTexts(browser) {
  return waitFor(browser, () => browser.execute(() => {
    const date = document.querySelector('.widget__date');
    const time = document.querySelector('.widget__time');
    const meridiem = document.querySelector('.widget__meridiem');
    if (!date || !time) return null;
    return {
      date: date.textContent,
      time: time.firstChild ? time.firstChild.textContent : '',
      meridiem: meridiem ? meridiem.textContent : '',
    };
  }), 'the widget shows no date and time');
}

test('the widget shows the time and today\'s BS date (2025-04-14 is Baisakh 1, 2082)', async () => {
  const browser = await launch({ fakeTime: '2025-04-14 10:00:00' });
  try {
    const texts = await clockTexts(browser);
    assertEqual(texts.date, 'Baisakh 1, 2082', 'date line');
    assert(/^10:0\d$/.test(texts.time), `time ${texts.time}`);
    assertEqual(texts.meridiem, 'AM', 'meridiem');
  } finally {
    await quit(browser);
  }
});

test('after 2034-04-13 the date shows a dash while the time still shows', async () => {
  const browser = await launch({ fakeTime: '2034-04-14 15:30:00' });
  try {
    const texts = await clockTexts(browser);
    assertEqual(texts.date, '—', 'date line');
    assert(/^03:3\d$/.test(texts.time), `time ${texts.time}`);
    assertEqual(texts.meridiem, 'PM', 'meridiem');
  } finally {
    await quit(browser);
  }
});

test('the content policy stops inline scripts and remote loads but allows inline styles', async () => {
  const browser = await launch();
  try {
    const outcome = await browser.executeAsync((done) => {
      const violations = [];
      document.addEventListener('securitypolicyviolation', (e) => {
        violations.push({ directive: e.effectiveDirective, blocked: e.blockedURI });
      });
      const script = document.createElement('script');
      script.textContent = 'window.__inlineRan = true;';
      document.head.appendChild(script);
      const image = new Image();
      image.src = 'https://example.com/e2e.png';
      document.body.appendChild(image);
      const fetched = fetch('https://example.com/e2e.json').then(() => 'loaded', () => 'refused');
      const probe = document.createElement('div');
      probe.setAttribute('style', 'color: rgb(1, 2, 3)');
      document.body.appendChild(probe);
      const color = getComputedStyle(probe).color;
      fetched.then((fetchResult) => setTimeout(() => done({
        inlineRan: window.__inlineRan === true,
        fetchResult,
        color,
        violations,
      }), 300));
    });
    assertEqual(outcome.inlineRan, false, 'inline script ran');
    assertEqual(outcome.fetchResult, 'refused', 'remote fetch');
    assertEqual(outcome.color, 'rgb(1, 2, 3)', 'inline style');
    const seen = (directive, blocked) =>
      outcome.violations.some((v) => v.directive === directive && v.blocked.startsWith(blocked));
    assert(seen('script-src-elem', 'inline') || seen('script-src', 'inline'),
      `no script violation in ${JSON.stringify(outcome.violations)}`);
    assert(seen('img-src', 'https://example.com/e2e.png'), `no img-src violation in ${JSON.stringify(outcome.violations)}`);
    assert(seen('connect-src', 'https://example.com/e2e.json'),
      `no connect-src violation in ${JSON.stringify(outcome.violations)}`);
  } finally {
    await quit(browser);
  }
});

test('the document answers for "index.html?window=tasks", a fragment and "/settings"', async () => {
  const browser = await launch();
  try {
    for (const [address, view] of [
      ['velmorane://localhost/index.html?window=tasks', 'tasks'],
      ['velmorane://localhost/index.html#today', 'widget'],
      ['velmorane://localhost/settings', 'widget'],
      ['velmorane://localhost/', 'widget'],
    ]) {
      await browser.url(address);
      const shown = await waitFor(browser, () => browser.execute(() => {
        const root = document.getElementById('root');
        return root && root.children.length > 0 ? document.documentElement.dataset.window : null;
      }), `${address} did not render`);
      assertEqual(shown, view, `view of ${address}`);
      assertEqual(await browser.getTitle(), 'Velmorane', `title of ${address}`);
    }
    // The document's icon is one of the embedded files, served as an image
    // (an <img> of the document itself would fail to load).
    const icon = await browser.executeAsync((done) => {
      const image = new Image();
      image.onload = () => done({ loaded: true, width: image.naturalWidth > 0 });
      image.onerror = () => done({ loaded: false, width: false });
      image.src = '/favicon.svg';
    });
    assertEqual(icon, { loaded: true, width: true }, 'the document icon');
  } finally {
    await quit(browser);
  }
});
