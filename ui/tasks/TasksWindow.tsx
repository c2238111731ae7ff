import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { useSettings } from '../settings';
import { getCurrentWindow } from '../shell';
import { ConfirmCard } from './ConfirmCard';
import { TaskDetailCard } from './TaskDetailCard';
import { NO_RANGE, TaskFilters, type DateRange } from './TaskFilters';
import { TaskForm } from './TaskForm';
import { TaskList } from './TaskList';
import { NO_CARDS, WRITE_FAILED_MESSAGE, cardTransition, writeMessage } from './cardState';
import type { CardEffect, CardEvent, CardState, WriteKind } from './cardState';
import { watchStatusFilter, watchTasks, watchTodayKey } from './hooks';
import { deleteTask, moveTaskToNextDay, setTaskCompleted, skipTaskOccurrence, takeTasksNotice } from './store';
import { bounds, boundsCounts, entryAt, visibleRuns } from './taskBook';
import { emptyListText, subtitleText } from './taskEntries';
import '../styles/tasks.css';

const WRITES: Readonly<Record<WriteKind, (id: string) => Promise<unknown>>> = {
  reopen: (id) => setTaskCompleted(id, false),
  complete: (id) => setTaskCompleted(id, true),
  transfer: (id) => moveTaskToNextDay(id),
  delete: (id) => deleteTask(id),
  skip: (id) => skipTaskOccurrence(id),
};

/** The tasks window: the add form, the filters, the list and the cards it opens. */
export function TasksWindow() {
  const { tasks, isLoading } = watchTasks();
  const today = watchTodayKey();
  const language = useSettings().nepaliDisplay ? 'np' : 'en';
  const [filter, setFilter] = watchStatusFilter();
  const [range, setRange] = useState<DateRange>(NO_RANGE);
  const [cards, setCards] = useState<CardState>(NO_CARDS);
  const [status, setStatus] = useState('');
  const [showOlder, setShowOlder] = useState(false);
  // Events that follow a write settle against the cards as they are then.
  const latestCards = useRef(cards);
  const open = useRef(true);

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

  // The list comes in its stored order, so counts and filters are a few
  // binary searches and only the rows on screen are looked at one by one.
  const runsOfDay = useMemo(() => bounds(tasks, today), [tasks, today]);
  const counts = useMemo(() => boundsCounts(runsOfDay), [runsOfDay]);
  const { runs, folded } = useMemo(
    () => visibleRuns(tasks, runsOfDay, filter, range.from, range.to, today, showOlder),
    [tasks, runsOfDay, filter, range, today, showOlder],
  );
  const detailIndex = cards.detailId === null ? -1 : tasks.findIndex((task) => task.id === cards.detailId);
  const detail = detailIndex < 0 ? undefined : entryAt(tasks, detailIndex, today);

  const report = (message: string) => {
    if (open.current) setStatus(message);
  };

  const runWrite = async (effect: CardEffect) => {
    try {
      const stored = await WRITES[effect.write](effect.id);
      report(writeMessage(effect.write, effect.id, stored));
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

  // The key listener lives while a card is open and sends through the latest `send`.
  const latestSend = useRef(send);
  latestSend.current = send;
  const cardOpen = cards.detailId !== null || cards.confirm !== null;
  useEffect(() => {
    if (!cardOpen) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') latestSend.current({ type: 'escape' });
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [cardOpen]);

  const close = () => {
    getCurrentWindow()
      .close()
      .catch((error: unknown) => console.error('[tasks] close failed:', error));
  };

  if (isLoading) return <div class="tasks tasks--loading">Loading tasks…</div>;

  return (
    <div class="tasks">
      <header class="tasks__head">
        <h1 class="tasks__title">Tasks</h1>
        <p class="tasks__subtitle">{subtitleText(counts)}</p>
      </header>

      <TaskForm today={today} report={report} language={language} />
      <TaskFilters
        counts={counts}
        filter={filter}
        onFilter={setFilter}
        range={range}
        onRange={(change) => setRange((current) => ({ ...current, ...change }))}
      />
      <TaskList tasks={tasks} runs={runs} today={today} emptyText={emptyListText(counts)} send={send} />
      {folded > 0 && (
        <button type="button" class="tasks__btn tasks__btn--quiet tasks__older" onClick={() => setShowOlder(true)}>
          {folded === 1 ? 'Show 1 completed task older than a year' : `Show ${folded} completed tasks older than a year`}
        </button>
      )}

      <p class="tasks__status" role="status" aria-live="polite">
        {status}
      </p>

      <footer class="tasks__footer">
        <button type="button" class="tasks__btn" onClick={close}>
          Close
        </button>
      </footer>

      {detail && <TaskDetailCard entry={detail} deleteArmed={cards.armedDeleteId === detail.task.id} send={send} />}
      {cards.confirm && <ConfirmCard confirm={cards.confirm} send={send} />}
    </div>
  );
}
