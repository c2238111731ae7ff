// Driven through the double: each round opens the tasks window, then the
// settings window, through the bridge, and closes each.
import { readdirSync, readFileSync } from 'node:fs';

import { PAGE, start } from '../../tests/windows/e2e/double.mjs';

const rounds = Number(process.env.WINDOWS_ROUNDS ?? 20);
const windows = [
  { label: 'tasks', url: 'index.html?window=tasks', width: 500, height: 620, minWidth: 420, minHeight: 460, resizable: true },
  { label: 'settings', url: 'index.html?window=settings', title: 'Velmorane Settings', width: 400, height: 700 },
];

// The Linux process Wine runs velmorane.exe in.
function programPid() {
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const cmd = readFileSync(`/proc/${name}/cmdline`, 'utf8');
      if (/velmorane\.exe/i.test(cmd) && !/\bnode\b/.test(cmd)) return Number(name);
    } catch { /* gone */ }
  }
  return null;
}

function memory(pid) {
  const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(rollup)?.[1] ?? NaN);
  return { pss: field('Pss'), anon: field('Pss_Anon') };
}

const mb = (kb) => (kb / 1024).toFixed(2);
const slope = (ys) => {
  const n = ys.length;
  const mx = (n - 1) / 2;
  const my = ys.reduce((a, b) => a + b, 0) / n;
  let num = 0;
  let den = 0;
  ys.forEach((y, x) => { num += (x - mx) * (y - my); den += (x - mx) ** 2; });
  return den ? num / den : 0;
};

const app = await start();
try {
  await app.waitFor((r) => r.report === 'response' && r.view === 1 && r.uri === PAGE, { what: "the widget's page", timeout: 60000 });
  await new Promise((resolve) => setTimeout(resolve, 2000));
  const pid = programPid();
  if (!pid) throw new Error('velmorane.exe not found among the processes');
  const base = memory(pid);
  console.log(`velmorane.exe under Wine (host only), ${rounds} rounds; widget alone: PSS ${mb(base.pss)} MB, anonymous ${mb(base.anon)} MB`);
  console.log('round  open tasks  open settings  after closing (anon, MB)');
  const after = [];
  for (let round = 1; round <= rounds; round += 1) {
    const open = [];
    for (const w of windows) {
      const from = app.reports.length;
      const made = await app.call(1, PAGE, 'webview.create_webview_window', w);
      if (!made.ok) throw new Error(`${w.label} not opened: ${made.text}`);
      const view = (await app.waitFor((r) => r.report === 'controller', { from, what: `the ${w.label} controller` })).report.view;
      await app.waitFor((r) => r.report === 'script' && r.view === view && r.when === 'document-created', { from, what: `the ${w.label} page` });
      open.push(memory(pid).anon - base.anon);
      await app.call(1, PAGE, 'window.close', { label: w.label });
      await app.waitFor((r) => r.report === 'closed' && r.view === view, { from, what: `the ${w.label} window closed` });
    }
    await new Promise((resolve) => setTimeout(resolve, 300));
    const now = memory(pid);
    after.push(now.anon - base.anon);
    console.log(`${String(round).padStart(5)}  ${mb(open[0]).padStart(10)}  ${mb(open[1]).padStart(13)}  ${mb(after.at(-1)).padStart(10)}`);
  }
  const tail = after.slice(Math.floor(after.length / 2));
  console.log(`kept after the last round: ${mb(after.at(-1))} MB; growth per round over the second half: ${(slope(tail)).toFixed(1)} KB`);
} finally {
  await app.kill();
}
