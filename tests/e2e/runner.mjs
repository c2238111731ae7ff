// Runs the given test files one case at a time and prints one line per case
// and the closing "N passed, N failed".
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { registeredCases } from './harness.mjs';

const files = process.argv.slice(2);
for (const file of files) await import(pathToFileURL(path.resolve(file)).href);

let passed = 0;
let failed = 0;
for (const { name, fn } of registeredCases()) {
  const started = Date.now();
  try {
    await fn();
    passed += 1;
    console.log(`ok   ${name} (${Date.now() - started} ms)`);
  } catch (error) {
    failed += 1;
    const text = String(error && error.stack ? error.stack : error);
    console.log(`FAIL ${name} (${Date.now() - started} ms)\n     ${text.split('\n').join('\n     ')}`);
  }
}
console.log(`${passed} passed, ${failed} failed`);
process.exitCode = failed === 0 && passed > 0 ? 0 : 1;
