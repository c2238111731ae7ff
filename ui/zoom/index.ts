export { ZOOM_STEPS, zoomAfterKey } from './zoomLevel';
export { useZoomKeys } from './useZoomKeys';
