import { afterAll, beforeAll } from 'vitest';

// Runs the enclosing describe block in another zone. Node reads TZ afresh
// whenever it is set, so one file can visit several zones.
export function inTimeZone(zone: string): void {
  let saved: string | undefined;
  beforeAll(() => {
    saved = process.env.TZ;
    process.env.TZ = zone;
  });
  afterAll(() => {
    if (saved === undefined) delete process.env.TZ;
    else process.env.TZ = saved;
  });
}
