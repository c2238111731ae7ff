// Checks how the page modules import each other and exits non-zero on a fault:
// - no import cycle;
// - a module imports its own folder's siblings, never the folder's index.ts;
// - another folder is reached through its index.ts (tests may also use its testing.ts);
// - shipped code never imports a testing module, so no test double reaches the bundle.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';

const root = dirname(fileURLToPath(import.meta.url));
const SKIP = new Set(['node_modules', 'dist', 'public']);
const SOURCE = /\.(ts|tsx)$/;
const isTest = (file) => /\.(test|bench)\.tsx?$/.test(file);
const isTesting = (file) => /(^|\/)testing\.tsx?$/.test(file);

function sources(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return SKIP.has(name) ? [] : sources(path);
    return SOURCE.test(name) && !name.endsWith('.d.ts') ? [relative(root, path).split(sep).join('/')] : [];
  });
}

const files = new Set(sources(root));

/** The module a relative specifier names, or undefined for a package or a stylesheet. */
function resolve(from, specifier) {
  if (!specifier.startsWith('.')) return undefined;
  const base = join(dirname(from), specifier).split(sep).join('/');
  for (const candidate of [base, `${base}.ts`, `${base}.tsx`, `${base}/index.ts`, `${base}/index.tsx`]) {
    if (files.has(candidate)) return candidate;
  }
  return undefined;
}

const folderOf = (file) => dirname(file);
const isIndex = (file) => /(^|\/)index\.tsx?$/.test(file);

const faults = [];
const graph = new Map();
for (const file of files) {
  const { importedFiles } = ts.preProcessFile(readFileSync(join(root, file), 'utf8'), true, true);
  const targets = [];
  for (const { fileName } of importedFiles) {
    const target = resolve(file, fileName);
    if (target === undefined) continue;
    targets.push(target);
    const sameFolder = folderOf(target) === folderOf(file);
    if (sameFolder && isIndex(target) && !isIndex(file)) {
      faults.push(`${file}: imports its own folder's index ('${fileName}'); import the sibling instead`);
    }
    if (!sameFolder && !isIndex(target) && !(isTesting(target) && (isTest(file) || isTesting(file)))) {
      faults.push(`${file}: reaches into ${target}; import the folder's index`);
    }
    if (isTesting(target) && !isTest(file) && !isTesting(file)) {
      faults.push(`${file}: shipped code imports the test module ${target}`);
    }
  }
  graph.set(file, targets);
}

// Tarjan's strongly connected components: every component of more than one
// module, or a module importing itself, is a cycle.
let counter = 0;
const index = new Map();
const low = new Map();
const stack = [];
const onStack = new Set();
function connect(file) {
  index.set(file, counter);
  low.set(file, counter);
  counter += 1;
  stack.push(file);
  onStack.add(file);
  for (const target of graph.get(file)) {
    if (!index.has(target)) {
      connect(target);
      low.set(file, Math.min(low.get(file), low.get(target)));
    } else if (onStack.has(target)) {
      low.set(file, Math.min(low.get(file), index.get(target)));
    }
  }
  if (low.get(file) !== index.get(file)) return;
  const component = [];
  let member;
  do {
    member = stack.pop();
    onStack.delete(member);
    component.push(member);
  } while (member !== file);
  if (component.length > 1 || graph.get(file).includes(file)) {
    faults.push(`import cycle: ${component.sort().join(', ')}`);
  }
}
for (const file of [...files].sort()) if (!index.has(file)) connect(file);

for (const fault of faults) console.error(fault);
console.log(`imports: ${files.size} modules, ${faults.length} faults`);
process.exitCode = faults.length === 0 ? 0 : 1;
