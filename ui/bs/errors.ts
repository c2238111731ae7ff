// The engine's failure texts; callers and tests match them exactly.
export const RANGE_ERROR_MESSAGE = "The date doesn't fall within 2000/01/01 - 2090/12/30";
export const INIT_ERROR_MESSAGE = 'Invalid constant initialization for Nepali Date.';
export const FORMAT_ERROR_MESSAGE = 'Invalid date format';
export const CONSTRUCTOR_ERROR_MESSAGE = 'Invalid constructor arguments';

export function rangeError(): Error {
  return new Error(RANGE_ERROR_MESSAGE);
}
