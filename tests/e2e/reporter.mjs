// Reports the end-to-end run for node:test: one line per test, the output of
// each file as it comes, and the closing "N passed, N failed" that CI reads.
export default async function* reporter(source) {
  let passed = 0;
  let failed = 0;
  let skipped = 0;
  for await (const { type, data } of source) {
    if (type === 'test:stdout' || type === 'test:stderr') {
      yield data.message;
    } else if (type === 'test:pass' && data.skip !== undefined) {
      skipped += 1;
    } else if (type === 'test:pass') {
      passed += 1;
      yield `ok   ${data.name} (${Math.round(data.details.duration_ms)} ms)\n`;
    } else if (type === 'test:fail') {
      failed += 1;
      const error = data.details.error;
      const cause = error && error.cause ? error.cause : error;
      const text = String(cause && cause.stack ? cause.stack : cause);
      yield `FAIL ${data.name} (${Math.round(data.details.duration_ms)} ms)\n     ${text.split('\n').join('\n     ')}\n`;
    }
  }
  if (skipped > 0) yield `(${skipped} not selected)\n`;
  yield `${passed} passed, ${failed} failed\n`;
}
