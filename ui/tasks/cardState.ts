import { TASKS_TEXTS, type TasksTexts } from './tasksTexts';
import type { Task } from './record';

export type ConfirmKind = 'complete' | 'transfer';

/** Which cards are open: the detail card, its armed delete, the confirmation. */
export interface CardState {
  detailId: string | null;
  armedDeleteId: string | null;
  /** The task as it was when asked about; later changes do not alter it. */
  confirm: { kind: ConfirmKind; task: Task } | null;
}

export const NO_CARDS: CardState = { detailId: null, armedDeleteId: null, confirm: null };

export type CardEvent =
  | { type: 'openDetail'; id: string }
  | { type: 'closeDetail' }
  /** The list checkbox or the detail card's primary button. */
  | { type: 'completeOrReopen'; task: Task }
  /** The list arrow or the detail card's "Next day". */
  | { type: 'moveRequest'; task: Task }
  | { type: 'armDelete'; id: string }
  /** The delete question's Cancel. */
  | { type: 'disarmDelete' }
  | { type: 'confirmDelete'; id: string }
  /** Deleting one occurrence of a repeating task: it moves on to the next. */
  | { type: 'confirmSkip'; id: string }
  | { type: 'cancelConfirm' }
  | { type: 'confirm' }
  | { type: 'escape' };

export type WriteKind = 'reopen' | 'complete' | 'transfer' | 'delete' | 'skip';

/** A change to write; `then` is the event to send once the write has settled. */
export interface CardEffect {
  write: WriteKind;
  id: string;
  then?: CardEvent;
}

export const WRITE_MESSAGES: Readonly<Record<WriteKind, string>> = TASKS_TEXTS.en.writeMessages;

export const WRITE_FAILED_MESSAGE = TASKS_TEXTS.en.writeFailed;

export const LAST_OCCURRENCE_MESSAGE = TASKS_TEXTS.en.lastOccurrence;

/**
 * What to say once a write has settled, from the list it left: an occurrence
 * deleted from a series with none after it in the BS table took the series.
 */
export function writeMessage(kind: WriteKind, id: string, stored: unknown, texts: TasksTexts = TASKS_TEXTS.en): string {
  if (kind === 'skip' && Array.isArray(stored) && !stored.some((task: { id?: unknown }) => task?.id === id)) {
    return texts.lastOccurrence;
  }
  return texts.writeMessages[kind];
}

const closeDetail = (state: CardState): CardState => ({ ...state, detailId: null, armedDeleteId: null });

/** The cards after an event, and the change it asks to write, if any. */
export function cardTransition(state: CardState, event: CardEvent): { next: CardState; effect: CardEffect | null } {
  switch (event.type) {
    case 'openDetail':
      return { next: { ...state, detailId: event.id }, effect: null };
    case 'closeDetail':
      return { next: closeDetail(state), effect: null };
    case 'completeOrReopen':
      if (event.task.completed) return { next: state, effect: { write: 'reopen', id: event.task.id } };
      return { next: { ...state, confirm: { kind: 'complete', task: { ...event.task } } }, effect: null };
    case 'moveRequest':
      return { next: { ...state, confirm: { kind: 'transfer', task: { ...event.task } } }, effect: null };
    case 'armDelete':
      return { next: { ...state, armedDeleteId: event.id }, effect: null };
    case 'disarmDelete':
      return { next: { ...state, armedDeleteId: null }, effect: null };
    case 'confirmDelete':
      // The card closes after the write, whether it worked or not.
      return { next: state, effect: { write: 'delete', id: event.id, then: { type: 'closeDetail' } } };
    case 'confirmSkip':
      return { next: state, effect: { write: 'skip', id: event.id, then: { type: 'closeDetail' } } };
    case 'cancelConfirm':
      return { next: { ...state, confirm: null }, effect: null };
    case 'confirm': {
      if (!state.confirm) return { next: state, effect: null };
      // Closed before the write, so a second press cannot confirm twice.
      const { kind, task } = state.confirm;
      return { next: { ...state, confirm: null }, effect: { write: kind, id: task.id } };
    }
    case 'escape':
      if (state.confirm) return { next: { ...state, confirm: null }, effect: null };
      // Escape answers the delete question before it closes the card.
      if (state.armedDeleteId !== null) return { next: { ...state, armedDeleteId: null }, effect: null };
      return { next: closeDetail(state), effect: null };
  }
}
