// The bell's signal as WebKit's audio engine renders it. The program's own
// scheduleStrike (ui/chime, bundled from its source for this test only) runs
// in a page of the real program against an OfflineAudioContext, and the
// samples are compared with the bell's formula: 0.9 × the sum of six sine
// partials, each rising linearly over 4 ms to its gain and then falling
// exponentially to 0.0001 at 1.6 s × its decay, stopping 50 ms after that.
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { assert, assertEqual, launch, quit, test } from './harness.mjs';

const ui = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../ui');

// Ratio, gain, decay of each partial; 1050 Hz base, 1.6 s ring.
const PARTIALS = [
  [0.5, 0.16, 1],
  [1, 0.34, 0.9],
  [2, 0.18, 0.55],
  [2.76, 0.14, 0.4],
  [5.4, 0.08, 0.22],
  [8.93, 0.05, 0.13],
];

function envelope(gain, length, s) {
  const attack = 0.004;
  if (s < 0) return 0;
  if (s < attack) return (gain * s) / attack;
  if (s < length) return gain * (0.0001 / gain) ** ((s - attack) / (length - attack));
  return 0.0001;
}

/** The strike beginning at `start` s, sampled at `rate` for `frames` frames. */
function expectedStrike(rate, frames, start) {
  const out = new Float64Array(frames);
  for (let i = 0; i < frames; i += 1) {
    const s = i / rate - start;
    if (s < 0) continue;
    let sum = 0;
    for (const [ratio, gain, decay] of PARTIALS) {
      const length = 1.6 * decay;
      if (s >= length + 0.05) continue;
      sum += envelope(gain, length, s) * Math.sin(2 * Math.PI * 1050 * ratio * s);
    }
    out[i] = 0.9 * sum;
  }
  return out;
}

/** ui/chime as one script that leaves its exports in `__chime`. */
async function chimeScript() {
  const esbuild = createRequire(path.join(ui, 'package.json'))('esbuild');
  const result = await esbuild.build({
    stdin: { contents: "export { scheduleStrike } from './chime';", resolveDir: ui, loader: 'ts' },
    bundle: true,
    format: 'iife',
    globalName: '__chime',
    target: 'es2020',
    write: false,
    logLevel: 'silent',
  });
  return result.outputFiles[0].text;
}

/** Page side: renders one strike offline and answers with its samples in base64. */
const RENDER = `
const done = arguments[arguments.length - 1];
const [rate, seconds, start] = arguments;
const context = new OfflineAudioContext(1, Math.round(rate * seconds), rate);
const oscillators = [];
__chime.scheduleStrike(context, start, oscillators);
context.startRendering().then((buffer) => {
  const bytes = new Uint8Array(buffer.getChannelData(0).slice().buffer);
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  done({ samples: btoa(binary), sampleRate: buffer.sampleRate, oscillators: oscillators.length });
}, (failure) => done({ failure: String(failure) }));
`;

// Starts on and inside a 128-frame render quantum: WebKitGTK plays an
// oscillator's default frequency until the quantum that holds its first
// automation event unless the value is set first, which the bell does.
const CASES = [
  { name: 'at the start of the render', rate: 48000, seconds: 1.7, start: 0 },
  { name: 'after 96 render quanta', rate: 48000, seconds: 2, start: (96 * 128) / 48000 },
  { name: 'inside a render quantum, as a real ring starts', rate: 48000, seconds: 1.8, start: 0.02 },
];

test('one strike rendered by WebKit matches the bell\'s formula', async () => {
  const script = await chimeScript();
  const browser = await launch();
  try {
    for (const { name, rate, seconds, start } of CASES) {
      const answer = await browser.executeAsync(`${script}\n${RENDER}`, rate, seconds, start);
      assert(!answer.failure, `${name}: rendering failed: ${answer.failure}`);
      assertEqual([answer.sampleRate, answer.oscillators], [rate, 6], `${name}: rate and oscillators`);
      const bytes = Buffer.from(answer.samples, 'base64');
      const rendered = new Float32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
      const expected = expectedStrike(rate, rendered.length, start);
      assertEqual(rendered.length, Math.round(rate * seconds), `${name}: frames`);

      let worst = { difference: 0, frame: 0 };
      let peak = 0;
      for (let i = 0; i < rendered.length; i += 1) {
        const difference = Math.abs(rendered[i] - expected[i]);
        if (difference > worst.difference) worst = { difference, frame: i };
        peak = Math.max(peak, Math.abs(rendered[i]));
      }
      console.log(`     ${name}: largest difference ${worst.difference.toExponential(3)} at ${(worst.frame / rate).toFixed(5)} s`
        + ` (peak ${peak.toFixed(3)})`);
      assert(peak > 0.3, `${name}: the render is nearly silent (peak ${peak})`);
      assert(worst.difference < 1e-3,
        `${name}: sample ${worst.frame} differs by ${worst.difference} (rendered ${rendered[worst.frame]}, `
        + `formula ${expected[worst.frame]})`);
    }
  } finally {
    await quit(browser);
  }
});
