import type { JSX } from 'preact';
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { getCurrentWindow } from '../shell';
import {
  MAX_TITLE_LENGTH,
  addDays,
  addTask,
  deleteTask,
  moveTaskToNextDay,
  setTaskCompleted,
  watchTasks,
  watchTodayKey,
} from './index';
import type { DayKey, Task } from './index';
import { NO_CARDS, WRITE_FAILED_MESSAGE, WRITE_MESSAGES, cardTransition } from './cardState';
import type { CardEffect, CardEvent, CardState, WriteKind } from './cardState';
import { adDateText, bsDateText, timesText, timestampText } from './dateTexts';
import { followDay } from './followDay';
import { takeTasksNotice } from './store';
import {
  STATUS_FILTERS,
  STATUS_LABELS,
  countEntries,
  emptyListText,
  subtitleText,
  taskEntries,
  visibleEntries,
} from './taskEntries';
import type { StatusFilter } from './taskEntries';
import '../styles/tasks.css';

const NEEDS_TITLE = 'A task needs a title.';

const WRITES: Readonly<Record<WriteKind, (id: string) => Promise<unknown>>> = {
  reopen: (id) => setTaskCompleted(id, false),
  complete: (id) => setTaskCompleted(id, true),
  transfer: (id) => moveTaskToNextDay(id),
  delete: (id) => deleteTask(id),
};

function Icon({ name }: { name: string }) {
  return <i class={`fa-solid ${name}`} aria-hidden="true" />;
}

/** AD date text, with the BS text after it in a small element when there is one. */
function DayText({ day }: { day: DayKey }) {
  const bs = bsDateText(day);
  return (
    <>
      {adDateText(day)}
      {bs && <small> · {bs} BS</small>}
    </>
  );
}

function Fact({ term, children }: { term: string; children: JSX.Element | string }) {
  return (
    <div class="modal__fact">
      <dt>{term}</dt>
      <dd>{children}</dd>
    </div>
  );
}

export function TasksWindow() {
  const { tasks, isLoading } = watchTasks();
  const today = watchTodayKey();
  const [title, setTitle] = useState('');
  const [endEntry, setEndEntry] = useState<string>(today);
  const previousDay = useRef(today);
  const [filter, setFilter] = useState<StatusFilter>('pending');
  const [rangeFrom, setRangeFrom] = useState('');
  const [rangeTo, setRangeTo] = useState('');
  const [cards, setCards] = useState<CardState>(NO_CARDS);
  const [status, setStatus] = useState('');
  // Events that follow a write settle against the cards as they are then.
  const latestCards = useRef(cards);
  const open = useRef(true);
  const confirmButton = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    open.current = true;
    // A damaged tasks.json kept aside, told once in the window that reads it.
    void takeTasksNotice().then((notice) => {
      if (notice && open.current) setStatus(notice);
    });
    return () => {
      open.current = false;
    };
  }, []);

  useEffect(() => {
    const before = previousDay.current;
    if (before === today) return;
    previousDay.current = today;
    setEndEntry((entry) => followDay(entry, before, today));
  }, [today]);

  const entries = useMemo(() => taskEntries(tasks, today), [tasks, today]);
  const counts = useMemo(() => countEntries(entries), [entries]);
  const visible = useMemo(
    () => visibleEntries(entries, filter, rangeFrom, rangeTo),
    [entries, filter, rangeFrom, rangeTo],
  );
  const detail = cards.detailId === null ? undefined : entries.find((entry) => entry.task.id === cards.detailId);

  const report = (message: string) => {
    if (open.current) setStatus(message);
  };

  const runWrite = async (effect: CardEffect) => {
    try {
      await WRITES[effect.write](effect.id);
      report(WRITE_MESSAGES[effect.write]);
    } catch (error) {
      console.error('[tasks] write failed:', error);
      report(WRITE_FAILED_MESSAGE);
    }
    if (effect.then && open.current) send(effect.then);
  };

  const send = (event: CardEvent) => {
    const { next, effect } = cardTransition(latestCards.current, event);
    latestCards.current = next;
    setCards(next);
    if (effect) void runWrite(effect);
  };

  const cardOpen = cards.detailId !== null || cards.confirm !== null;
  useEffect(() => {
    if (!cardOpen) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') send({ type: 'escape' });
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [cardOpen]);

  // Enter confirms: the primary button takes the focus when the card opens.
  useEffect(() => {
    if (cards.confirm) confirmButton.current?.focus();
  }, [cards.confirm]);

  const add = async (event: Event) => {
    event.preventDefault();
    if (title.trim() === '') {
      report(NEEDS_TITLE);
      return;
    }
    let added: unknown;
    try {
      added = await addTask(title, endEntry);
    } catch (error) {
      // The entry stays as typed, so the user can press "Add" again.
      console.error('[tasks] write failed:', error);
      report(WRITE_FAILED_MESSAGE);
      return;
    }
    if (!added) {
      report(NEEDS_TITLE);
      return;
    }
    if (open.current) setTitle('');
    report('Task added.');
  };

  const close = () => {
    getCurrentWindow()
      .close()
      .catch((error: unknown) => console.error('[tasks] close failed:', error));
  };

  if (isLoading) return <div class="tasks tasks--loading">Loading tasks…</div>;

  const completeOrReopen = (task: Task) => send({ type: 'completeOrReopen', task });
  const moveRequest = (task: Task) => send({ type: 'moveRequest', task });
  const full = title.length >= MAX_TITLE_LENGTH;
  const confirm = cards.confirm;
  const moveTarget = confirm?.kind === 'transfer' ? addDays(confirm.task.endDate, 1) : undefined;

  return (
    <div class="tasks">
      <header class="tasks__head">
        <h1 class="tasks__title">Tasks</h1>
        <p class="tasks__subtitle">{subtitleText(counts)}</p>
      </header>

      <form class="tasks__form" onSubmit={(event) => void add(event)}>
        <div class="tasks__field tasks__field--grow">
          <input
            type="text"
            class="tasks__input"
            placeholder="What needs doing?"
            maxLength={MAX_TITLE_LENGTH}
            value={title}
            onInput={(event) => setTitle(event.currentTarget.value)}
          />
          <small class={full ? 'tasks__counter tasks__counter--full' : 'tasks__counter'}>
            {`${title.length}/${MAX_TITLE_LENGTH}`}
          </small>
        </div>
        <label class="tasks__field">
          <span class="tasks__field-label">End date</span>
          <input
            type="date"
            class="tasks__input tasks__input--date"
            value={endEntry}
            onInput={(event) => setEndEntry(event.currentTarget.value)}
          />
        </label>
        <button type="submit" class="tasks__btn tasks__btn--primary">
          Add
        </button>
      </form>

      <section class="tasks__filters" aria-label="Filters">
        <div class="tasks__chips" role="group" aria-label="Status filter">
          {STATUS_FILTERS.map(({ value, label }) => (
            <button
              key={value}
              type="button"
              class={value === filter ? 'tasks__chip tasks__chip--active' : 'tasks__chip'}
              aria-pressed={value === filter}
              onClick={() => setFilter(value)}
            >
              {label}
              <span class="tasks__chip-count">{counts[value]}</span>
            </button>
          ))}
        </div>
        <div class="tasks__range">
          <label class="tasks__field">
            <span class="tasks__field-label">End date from</span>
            <input
              type="date"
              class="tasks__input tasks__input--date"
              value={rangeFrom}
              onInput={(event) => setRangeFrom(event.currentTarget.value)}
            />
          </label>
          <label class="tasks__field">
            <span class="tasks__field-label">to</span>
            <input
              type="date"
              class="tasks__input tasks__input--date"
              value={rangeTo}
              onInput={(event) => setRangeTo(event.currentTarget.value)}
            />
          </label>
          <button
            type="button"
            class="tasks__btn tasks__btn--quiet"
            disabled={rangeFrom === '' && rangeTo === ''}
            onClick={() => {
              setRangeFrom('');
              setRangeTo('');
            }}
          >
            Clear dates
          </button>
        </div>
      </section>

      {visible.length === 0 ? (
        <p class="tasks__empty">{emptyListText(counts)}</p>
      ) : (
        <ul class="tasks__list">
          {visible.map(({ task, status: taskStatus }) => {
            const bs = bsDateText(task.endDate);
            const checkLabel = task.completed ? 'Reopen this task' : 'Mark this task complete';
            return (
              <li key={task.id} class={`task task--${taskStatus}`}>
                <input
                  type="checkbox"
                  class="task__check"
                  checked={task.completed}
                  title={checkLabel}
                  aria-label={checkLabel}
                  onChange={(event) => {
                    // The box shows the stored state; the write or the confirmation decides.
                    event.currentTarget.checked = task.completed;
                    completeOrReopen(task);
                  }}
                />
                <button type="button" class="task__body" onClick={() => send({ type: 'openDetail', id: task.id })}>
                  <span class="task__title">{task.title}</span>
                  <span class="task__meta">
                    <span class="task__status">{STATUS_LABELS[taskStatus]}</span>
                    <span class="task__date">{adDateText(task.endDate)}</span>
                    {bs && <span class="task__date task__date--bs">{bs}</span>}
                    {task.transferCount > 0 && (
                      <span class="task__moved" title="Times moved to the next day">
                        {`↷${task.transferCount}`}
                      </span>
                    )}
                  </span>
                </button>
                {!task.completed && (
                  <button
                    type="button"
                    class="task__action"
                    title="Transfer to the next day"
                    aria-label="Transfer to the next day"
                    onClick={() => moveRequest(task)}
                  >
                    <Icon name="fa-arrow-right" />
                  </button>
                )}
              </li>
            );
          })}
        </ul>
      )}

      <p class="tasks__status" role="status" aria-live="polite">
        {status}
      </p>

      <footer class="tasks__footer">
        <button type="button" class="tasks__btn" onClick={close}>
          Close
        </button>
      </footer>

      {detail && (
        <div class="modal" role="presentation" onClick={() => send({ type: 'closeDetail' })}>
          <div
            class="modal__card"
            role="dialog"
            aria-modal="true"
            aria-label="Task detail"
            onClick={(event) => event.stopPropagation()}
          >
            <header class="modal__head">
              <span class={`modal__badge modal__badge--${detail.status}`}>{STATUS_LABELS[detail.status]}</span>
              <button
                type="button"
                class="modal__close"
                title="Close"
                aria-label="Close"
                onClick={() => send({ type: 'closeDetail' })}
              >
                <Icon name="fa-xmark" />
              </button>
            </header>
            <h2 class="modal__title">{detail.task.title}</h2>
            <dl class="modal__facts">
              <Fact term="End date">
                <DayText day={detail.task.endDate} />
              </Fact>
              <Fact term="Created">{timestampText(detail.task.createdAt) || '—'}</Fact>
              {detail.task.transferCount > 0 && (
                <Fact term="Transferred">{timesText(detail.task.transferCount)}</Fact>
              )}
              {detail.task.completed && <Fact term="Completed">{timestampText(detail.task.completedAt) || '—'}</Fact>}
            </dl>
            <div class="modal__actions">
              {!detail.task.completed && (
                <button type="button" class="tasks__btn" onClick={() => moveRequest(detail.task)}>
                  <Icon name="fa-arrow-right" /> Next day
                </button>
              )}
              <button
                type="button"
                class="tasks__btn tasks__btn--primary"
                onClick={() => completeOrReopen(detail.task)}
              >
                {detail.task.completed ? 'Reopen' : 'Complete'}
              </button>
              {cards.armedDeleteId === detail.task.id ? (
                <button
                  type="button"
                  class="tasks__btn tasks__btn--danger"
                  onClick={() => send({ type: 'confirmDelete', id: detail.task.id })}
                >
                  Confirm delete
                </button>
              ) : (
                <button
                  type="button"
                  class="tasks__btn tasks__btn--quiet"
                  onClick={() => send({ type: 'armDelete', id: detail.task.id })}
                >
                  Delete
                </button>
              )}
            </div>
          </div>
        </div>
      )}

      {confirm && (
        <div class="modal modal--confirm" role="presentation" onClick={() => send({ type: 'cancelConfirm' })}>
          <div
            class="modal__card modal__card--confirm"
            role="dialog"
            aria-modal="true"
            aria-labelledby="confirm-title"
            onClick={(event) => event.stopPropagation()}
          >
            <h2 class="modal__title" id="confirm-title">
              {confirm.kind === 'complete' ? 'Mark this task complete?' : 'Move this task to the next day?'}
            </h2>
            <p class="confirm__task">{confirm.task.title}</p>
            {confirm.kind === 'transfer' && moveTarget !== undefined && (
              <dl class="modal__facts">
                <Fact term="From">
                  <DayText day={confirm.task.endDate} />
                </Fact>
                <Fact term="To">
                  <DayText day={moveTarget} />
                </Fact>
                {confirm.task.transferCount > 0 && (
                  <Fact term="Already moved">{timesText(confirm.task.transferCount)}</Fact>
                )}
              </dl>
            )}
            <div class="modal__actions">
              <button type="button" class="tasks__btn tasks__btn--quiet" onClick={() => send({ type: 'cancelConfirm' })}>
                Cancel
              </button>
              <button
                type="button"
                class="tasks__btn tasks__btn--primary"
                ref={confirmButton}
                onClick={() => send({ type: 'confirm' })}
              >
                {confirm.kind === 'complete' ? 'Complete' : 'Move'}
              </button>
            </div>
          </div>
        </div>
      )}
    </div>
  );
}
