import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { useSettings } from '../settings';
import { getCurrentWindow } from '../shell';
import { ConfirmCard } from './ConfirmCard';
import { TaskDetailCard } from './TaskDetailCard';
import { NO_RANGE, TaskFilters, type DateRange } from './TaskFilters';
import { TaskForm } from './TaskForm';
import { TaskList } from './TaskList';
import { NO_CARDS, cardTransition, writeMessage } from './cardState';
import type { CardEffect, CardEvent, CardState, WriteKind } from './cardState';
import { watchStatusFilter, watchTasks, watchTodayKey } from './hooks';
import { deleteTask, moveTaskToNextDay, setTaskCompleted, skipTaskOccurrence, takeTasksNotice } from './store';
import { bounds, boundsCounts, entryAt, visibleRuns } from './taskBook';
import { emptyListText, subtitleText } from './taskEntries';
import { tasksTexts } from './tasksTexts';
import { useZoomKeys } from '../zoom';
import { LanguageContext, langTag, useDocumentLanguage } from '../texts';
import '../styles/tasks.css';

const WRITES: Readonly<Record<WriteKind, (id: string) => Promise<unknown>>> = {
  reopen: (id) => setTaskCompleted(id, false),
  complete: (id) => setTaskCompleted(id, true),
  transfer: (id) => moveTaskToNextDay(id),
  delete: (id) => deleteTask(id),
  skip: (id) => skipTaskOccurrence(id),
};

function closeWindow() {
  getCurrentWindow()
    .close()
    .catch((error: unknown) => console.error('[tasks] close failed:', error));
}

/** The tasks window: the add form, the filters, the list and the cards it opens. */
export function TasksWindow() {
  const { tasks, isLoading } = watchTasks();
  const today = watchTodayKey();
  const language = useSettings().nepaliDisplay ? 'np' : 'en';
  const texts = tasksTexts(language);
  useDocumentLanguage(language);
  useZoomKeys();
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
      report(writeMessage(effect.write, effect.id, stored, texts));
    } catch (error) {
      console.error('[tasks] write failed:', error);
      report(texts.writeFailed);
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
  // Escape closes a card first (the picker stops it before it gets here), then the window.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented) return;
      if (cardOpen) latestSend.current({ type: 'escape' });
      else closeWindow();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [cardOpen]);

  if (isLoading) return <div class="tasks tasks--loading">{texts.loading}</div>;

  return (
    <LanguageContext.Provider value={language}>
    <div class="tasks" lang={langTag(language)}>
      <div class="tasks__page" inert={cardOpen}>
      <header class="tasks__head">
        <h1 class="tasks__title">{texts.title}</h1>
        <p class="tasks__subtitle">{subtitleText(counts, language)}</p>
      </header>

      <TaskForm today={today} report={report} language={language} />
      <TaskFilters
        language={language}
        counts={counts}
        filter={filter}
        onFilter={setFilter}
        range={range}
        onRange={(change) => setRange((current) => ({ ...current, ...change }))}
      />
      <TaskList
        tasks={tasks}
        runs={runs}
        today={today}
        emptyText={emptyListText(counts, language)}
        send={send}
        language={language}
      />
      {folded > 0 && (
        <button type="button" class="tasks__btn tasks__btn--quiet tasks__older" onClick={() => setShowOlder(true)}>
          {texts.showOlder(folded)}
        </button>
      )}

      </div>

      <div class="tasks__bottom">
        {/* Outside the inert page, so what a card does is still announced. */}
        <p class="tasks__status" role="status" aria-live="polite">
          {status}
        </p>
        <footer class="tasks__footer" inert={cardOpen}>
          <button type="button" class="tasks__btn" onClick={closeWindow}>
            {texts.close}
          </button>
        </footer>
      </div>

      {detail && (
        <TaskDetailCard
          entry={detail}
          deleteArmed={cards.armedDeleteId === detail.task.id}
          send={send}
          today={today}
          language={language}
          report={report}
          covered={cards.confirm !== null}
        />
      )}
      {cards.confirm && <ConfirmCard confirm={cards.confirm} send={send} language={language} />}
    </div>
    </LanguageContext.Provider>
  );
}
