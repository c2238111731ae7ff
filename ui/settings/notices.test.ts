import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { PAGE_NOTICES } from './notices';

const manifest = JSON.parse(readFileSync(new URL('../package.json', import.meta.url), 'utf8')) as {
  dependencies: Record<string, string>;
};

describe('the notices of what the pages bundle', () => {
  it('name each shipped dependency at its pinned version, and nothing no longer shipped', () => {
    const noticed = Object.fromEntries(PAGE_NOTICES.map((notice) => [notice.package, notice.version]));
    expect(noticed).toEqual(manifest.dependencies);
  });
});
