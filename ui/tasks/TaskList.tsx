import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { CardEvent } from './cardState';
import { Icon } from './cardParts';
import { adDateText, bsDateText } from './dateTexts';
import type { DayKey } from './daykey';
import type { Task } from './record';
import { rowAfterKey, rowWindow, scrollToRow } from './rowWindow';
import { entryAt, runIndex, type Runs } from './taskBook';
import { repeatLabel, repeatText } from './repeatTexts';
import type { TaskEntry } from './taskEntries';
import { tasksTexts } from './tasksTexts';
import { localiseDigits, type Language } from '../bs';
import '../styles/tasks-list.css';

type Send = (event: CardEvent) => void;

interface RowPlace {
  /** Position in the visible list, from 0. */
  position: number;
  count: number;
  /** The one row the Tab key stops at; the arrow keys move it. */
  current: boolean;
}

function TaskItem({
  entry,
  send,
  place,
  language,
}: {
  entry: TaskEntry;
  send: Send;
  place: RowPlace;
  language: Language;
}) {
  const { task, status } = entry;
  const texts = tasksTexts(language);
  const bs = bsDateText(task.endDate, language);
  const checkLabel = task.completed ? texts.reopenTask(task.title) : texts.completeTask(task.title);
  const transfer = texts.transferTask(task.title);
  return (
    <li
      class={`task task--${status}`}
      aria-label={texts.rowName(task.title, texts.statusLabels[status])}
      tabIndex={place.current ? 0 : -1}
      data-position={place.position}
      aria-posinset={place.position + 1}
      aria-setsize={place.count}
    >
      <input
        type="checkbox"
        class="task__check"
        checked={task.completed}
        title={checkLabel}
        aria-label={checkLabel}
        onChange={(event) => {
          // The box shows the stored state; the write or the confirmation decides.
          event.currentTarget.checked = task.completed;
          send({ type: 'completeOrReopen', task });
        }}
      />
      <button type="button" class="task__body" onClick={() => send({ type: 'openDetail', id: task.id })}>
        <span class="task__title">{task.title}</span>
        <span class="task__meta">
          <span class="task__status">{texts.statusLabels[status]}</span>
          <span class="task__date">{adDateText(task.endDate, language)}</span>
          {bs && <span class="task__date task__date--bs">{bs}</span>}
          {task.repeat && (
            <span class="task__repeat" title={repeatText(task, language)}>
              {`↻ ${repeatLabel(task, language)}`}
            </span>
          )}
          {task.transferCount > 0 && (
            <span class="task__moved" title={texts.movedTimes}>
              {`↷${localiseDigits(String(task.transferCount), language)}`}
            </span>
          )}
        </span>
      </button>
      {!task.completed && (
        <button
          type="button"
          class="task__action"
          title={transfer}
          aria-label={transfer}
          onClick={() => send({ type: 'moveRequest', task })}
        >
          <Icon name="fa-arrow-right" />
        </button>
      )}
    </li>
  );
}

/** The scroll box's height and the rows' pitch, read after layout; 0 while unknown. */
function useListGeometry(
  scroller: { current: HTMLDivElement | null },
  list: { current: HTMLUListElement | null },
  count: number,
) {
  const [viewport, setViewport] = useState(0);
  const [pitch, setPitch] = useState(0);
  useLayoutEffect(() => {
    const box = scroller.current;
    const element = list.current;
    if (!box || !element) return;
    if (box.clientHeight !== viewport) setViewport(box.clientHeight);
    const rows = element.children;
    let measured = 0;
    if (rows.length >= 2) {
      measured = (rows[1] as HTMLElement).offsetTop - (rows[0] as HTMLElement).offsetTop;
    } else if (rows.length === 1) {
      const gap = parseFloat(getComputedStyle(element).rowGap) || 0;
      measured = (rows[0] as HTMLElement).offsetHeight + gap;
    }
    if (measured > 0 && measured !== pitch) setPitch(measured);
  }, [scroller, list, count, viewport, pitch]);
  // The scroll box exists only while there is a row to show.
  const shown = count > 0;
  useEffect(() => {
    const box = scroller.current;
    if (!shown || !box || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => setViewport(box.clientHeight));
    observer.observe(box);
    return () => observer.disconnect();
  }, [scroller, shown]);
  return { viewport, pitch };
}

/**
 * The visible tasks, or the text that says why there are none. Only the rows
 * in view (and a few either side) are in the page; the rest is padding of the
 * same height, so the scroll bar is the whole list's. Every row says where it
 * stands in the whole list (aria-posinset of aria-setsize), and the arrow
 * keys, Page Up/Down, Home and End move the focus through all of them,
 * bringing each into the page as it comes.
 */
export function TaskList(props: {
  tasks: readonly Task[];
  runs: Runs;
  today: DayKey;
  emptyText: string;
  send: Send;
  language?: Language;
}) {
  const { tasks, runs, today, send } = props;
  const language = props.language ?? 'en';
  const count = runs.length;
  const scroller = useRef<HTMLDivElement>(null);
  const list = useRef<HTMLUListElement>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const [current, setCurrent] = useState(0);
  const hasFocus = useRef(false);
  const focusCurrent = useRef(false);
  const { viewport, pitch } = useListGeometry(scroller, list, count);
  const shown = count > 0;
  const currentRow = Math.min(current, Math.max(0, count - 1));

  useEffect(() => {
    const element = list.current;
    if (!shown || !element) return;
    const onIn = () => (hasFocus.current = true);
    const onOut = (event: FocusEvent) => {
      hasFocus.current = element.contains(event.relatedTarget as Node | null);
    };
    element.addEventListener('focusin', onIn);
    element.addEventListener('focusout', onOut);
    return () => {
      element.removeEventListener('focusin', onIn);
      element.removeEventListener('focusout', onOut);
    };
  }, [list, shown]);

  useEffect(() => {
    if (!focusCurrent.current) return;
    focusCurrent.current = false;
    list.current?.querySelector<HTMLElement>(`li[data-position="${currentRow}"]`)?.focus();
  });

  if (count === 0) return <p class="tasks__empty">{props.emptyText}</p>;

  // The focused row stays in the page while the list holds the focus.
  const view = rowWindow(count, pitch, scrollTop, viewport, hasFocus.current ? currentRow : -1);
  const pageRows = pitch > 0 ? Math.max(1, Math.floor(viewport / pitch)) : 1;

  const onScroll = (event: Event) => {
    const top = (event.currentTarget as HTMLElement).scrollTop;
    setScrollTop(top);
    if (!hasFocus.current || pitch <= 0) return;
    // Scrolled away from the focused row: the focus follows to the first row in view.
    const first = Math.floor(top / pitch);
    const last = Math.max(first, Math.ceil((top + viewport) / pitch) - 1);
    if (currentRow < first - pageRows || currentRow > last + pageRows) {
      setCurrent(Math.min(count - 1, first));
      focusCurrent.current = true;
    }
  };

  const onKeyDown = (event: KeyboardEvent) => {
    const row = (event.target as HTMLElement).closest('li[data-position]');
    if (!row || event.altKey || event.ctrlKey || event.metaKey) return;
    const target = rowAfterKey(event.key, Number(row.getAttribute('data-position')), count, pageRows);
    if (target === undefined) return;
    event.preventDefault();
    setCurrent(target);
    focusCurrent.current = true;
    const box = scroller.current;
    if (box && list.current && pitch > 0) {
      const gap = parseFloat(getComputedStyle(list.current).rowGap) || 0;
      box.scrollTop = scrollToRow(target, pitch, box.scrollTop, viewport, gap);
      setScrollTop(box.scrollTop);
    }
  };

  const rows = [];
  for (let position = view.start; position < view.end; position++) {
    const entry = entryAt(tasks, runIndex(runs, position), today);
    rows.push(
      <TaskItem
        key={entry.task.id}
        entry={entry}
        send={send}
        language={language}
        place={{ position, count, current: position === currentRow }}
      />,
    );
  }
  return (
    <div ref={scroller} class="tasks__scroller" onScroll={onScroll}>
      <ul
        ref={list}
        class="tasks__list"
        aria-label={tasksTexts(language).listLabel}
        style={{ paddingTop: `${view.before}px`, paddingBottom: `${view.after}px` }}
        onKeyDown={onKeyDown}
      >
        {rows}
      </ul>
    </div>
  );
}
