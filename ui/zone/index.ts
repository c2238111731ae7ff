export { CLOCK_ZONES, NEPAL_OFFSET_MINUTES, nepalWallClock, localWallClock, wallClock } from './wallClock';
export type { ClockZone, WallClock } from './wallClock';
