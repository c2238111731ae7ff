const NUMBERS = [0, 1, 2, 5, 12].map((n) => [n, n, n]);

/**
 * Every text of a table, by its path. A function is called with sample
 * numbers, or with the arguments `samples` gives for its path (one that
 * takes a title or a name).
 */
export function leafTexts(
  table: unknown,
  samples: Readonly<Record<string, unknown[]>> = {},
  path = '',
): [string, string][] {
  if (typeof table === 'string') return [[path, table]];
  if (typeof table === 'function') {
    const calls = samples[path] ? [samples[path]] : NUMBERS;
    return calls.flatMap((args, index) =>
      leafTexts(String((table as (...args: unknown[]) => unknown)(...args)), samples, `${path}(${index})`),
    );
  }
  if (Array.isArray(table)) return table.flatMap((item, index) => leafTexts(item, samples, `${path}[${index}]`));
  if (table !== null && typeof table === 'object') {
    return Object.entries(table).flatMap(([key, value]) => leafTexts(value, samples, path ? `${path}.${key}` : key));
  }
  return [[path, String(table)]];
}

/** The member paths of a table, functions and arrays counted as one member each. */
export function memberPaths(table: unknown, path = ''): string[] {
  if (table === null || typeof table !== 'object' || Array.isArray(table)) return [path];
  return Object.entries(table).flatMap(([key, value]) => memberPaths(value, path ? `${path}.${key}` : key));
}

/** Names and codes that stay in Latin letters in a Nepali text. */
const LATIN_ALLOWED = /Velmorane|Windows|AppData|JSON|MIT License|#rrggbb/g;

/** What in a Nepali text is not Nepali: ASCII digits, or Latin words outside the names above. */
export function notNepali(text: string): string[] {
  const rest = text.replace(LATIN_ALLOWED, '');
  return rest.match(/[0-9]+|[A-Za-z]{2,}/g) ?? [];
}
