import { useEffect, useRef, useState } from 'preact/hooks';
import type { Language } from '../bs';
import type { CardEvent } from './cardState';
import { DayText, Fact, Icon } from './cardParts';
import { timesText, timestampText } from './dateTexts';
import type { DayKey } from './daykey';
import { EndDateFields, useEndDateEntry } from './EndDateFields';
import { Modal } from './modal';
import { repeatOf, type Repeat } from './repeat';
import { repeatText } from './repeatTexts';
import { RepeatField, TitleField, taskFieldsProblem } from './TaskForm';
import { saveTaskEdit } from './taskEdit';
import { tasksTexts } from './tasksTexts';
import type { TaskEntry } from './taskEntries';
import '../styles/tasks-cards.css';

/** The card's edit form: the add form's fields and checks, filled with the task. */
function EditTask(props: {
  entry: TaskEntry;
  today: DayKey;
  language: Language;
  onDone: (message: string | null) => void;
}) {
  const { task } = props.entry;
  const texts = tasksTexts(props.language);
  const [title, setTitle] = useState(task.title);
  const [repeat, setRepeat] = useState<Repeat>(repeatOf(task));
  const date = useEndDateEntry(task.endDate, props.today, props.language, false);
  const [problem, setProblem] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);

  const save = async (event: Event) => {
    event.preventDefault();
    const found = taskFieldsProblem(title, date, repeat, props.language);
    setProblem(found);
    if (found || saving) return;
    setSaving(true);
    try {
      await saveTaskEdit(task.id, { title, endDate: date.day, repeat });
    } catch (error) {
      console.error('[tasks] write failed:', error);
      setSaving(false);
      setProblem(texts.writeFailed);
      return;
    }
    props.onDone(texts.taskSaved);
  };
  const form = useRef<HTMLFormElement>(null);
  // The Edit button is gone once the form shows: the focus goes to the title.
  useEffect(() => form.current?.querySelector('input')?.focus(), []);
  const onKeyDown = (event: KeyboardEvent) => {
    // Escape leaves the edit, not the card.
    if (event.key !== 'Escape') return;
    event.stopPropagation();
    props.onDone(null);
  };

  return (
    <form ref={form} class="modal__edit" aria-label={texts.editTitle} onSubmit={(event) => void save(event)} onKeyDown={onKeyDown}>
      <TitleField id={`edit-${task.id}-title`} value={title} onInput={setTitle} language={props.language} />
      <EndDateFields entry={date} today={props.today} language={props.language} />
      <RepeatField id={`edit-${task.id}-repeat`} value={repeat} onChange={setRepeat} language={props.language} />
      {problem && (
        <p class="tasks__bs-error" role="alert">
          {problem}
        </p>
      )}
      <div class="modal__actions">
        <button type="button" class="tasks__btn tasks__btn--quiet" onClick={() => props.onDone(null)}>
          {texts.cancel}
        </button>
        <button type="submit" class="tasks__btn tasks__btn--primary" disabled={saving}>
          {texts.save}
        </button>
      </div>
    </form>
  );
}

/** The card a list item opens: the task's facts, its actions, its edit form and a two-press delete. */
export function TaskDetailCard(props: {
  entry: TaskEntry;
  deleteArmed: boolean;
  send: (event: CardEvent) => void;
  today: DayKey;
  language?: Language;
  report?: (message: string) => void;
  /** Another card is over this one. */
  covered?: boolean;
}) {
  const { entry, send, today } = props;
  const language = props.language ?? 'en';
  const texts = tasksTexts(language);
  const { task, status } = entry;
  const [editing, setEditing] = useState(false);
  const editButton = useRef<HTMLButtonElement>(null);
  const closeDetail = () => send({ type: 'closeDetail' });
  const armed = props.deleteArmed;
  const deleteButton = useRef<HTMLButtonElement>(null);
  const wasArmed = useRef(armed);
  useEffect(() => {
    // The question answered with Cancel: the focus goes back to Delete.
    if (wasArmed.current && !armed) deleteButton.current?.focus();
    wasArmed.current = armed;
  }, [armed]);
  const endEdit = (message: string | null) => {
    setEditing(false);
    if (message) props.report?.(message);
    setTimeout(() => editButton.current?.focus(), 0);
  };

  return (
    <Modal label={texts.detailLabel} inert={props.covered} onDismiss={closeDetail}>
      <div class="modal__body" inert={armed}>
        <header class="modal__head">
          <span class={`modal__badge modal__badge--${status}`}>{texts.statusLabels[status]}</span>
          <button type="button" class="modal__close" title={texts.closeCard} aria-label={texts.closeCard} onClick={closeDetail}>
            <Icon name="fa-xmark" />
          </button>
        </header>
        {editing ? (
          <EditTask entry={entry} today={today} language={language} onDone={endEdit} />
        ) : (
          <>
            <h2 class="modal__title">{task.title}</h2>
            <dl class="modal__facts">
              <Fact term={texts.endDate}>
                <DayText day={task.endDate} language={language} />
              </Fact>
              {task.repeat ? <Fact term={texts.repeats}>{repeatText(task, language)}</Fact> : null}
              {task.completions?.length ? (
                <Fact term={texts.doneBefore}>{timesText(task.completions.length, language)}</Fact>
              ) : null}
              <Fact term={texts.created}>{timestampText(task.createdAt, language) || '—'}</Fact>
              {task.transferCount > 0 && <Fact term={texts.transferred}>{timesText(task.transferCount, language)}</Fact>}
              {task.completed && <Fact term={texts.completed}>{timestampText(task.completedAt, language) || '—'}</Fact>}
            </dl>
            <div class="modal__actions">
              <button ref={editButton} type="button" class="tasks__btn" onClick={() => setEditing(true)}>
                <Icon name="fa-pen" /> {texts.edit}
              </button>
              {!task.completed && (
                <button type="button" class="tasks__btn" onClick={() => send({ type: 'moveRequest', task })}>
                  <Icon name="fa-arrow-right" /> {texts.nextDay}
                </button>
              )}
              <button
                type="button"
                class="tasks__btn tasks__btn--primary"
                onClick={() => send({ type: 'completeOrReopen', task })}
              >
                {task.completed ? texts.reopen : texts.complete}
              </button>
              {!armed && (
                <button
                  ref={deleteButton}
                  type="button"
                  class="tasks__btn tasks__btn--quiet"
                  onClick={() => send({ type: 'armDelete', id: task.id })}
                >
                  {texts.remove}
                </button>
              )}
            </div>
          </>
        )}
      </div>
      {armed && <DeleteQuestion id={task.id} repeats={Boolean(task.repeat)} language={language} send={send} />}
    </Modal>
  );
}

/** The delete question: the only live part of the card while it is asked. */
function DeleteQuestion(props: { id: string; repeats: boolean; language: Language; send: (event: CardEvent) => void }) {
  const texts = tasksTexts(props.language);
  const { send, id } = props;
  const cancel = useRef<HTMLButtonElement>(null);
  useEffect(() => cancel.current?.focus(), []);
  return (
    <div class="modal__question" role="group" aria-labelledby={`delete-${id}`}>
      <p class="confirm__task" id={`delete-${id}`}>
        {props.repeats ? texts.seriesQuestion : texts.deleteQuestion}
      </p>
      <div class="modal__actions">
        <button
          type="button"
          class="tasks__btn tasks__btn--quiet"
          ref={cancel}
          onClick={() => send({ type: 'disarmDelete' })}
        >
          {texts.cancel}
        </button>
        {props.repeats && (
          <button type="button" class="tasks__btn tasks__btn--quiet" onClick={() => send({ type: 'confirmSkip', id })}>
            {texts.deleteOne}
          </button>
        )}
        <button type="button" class="tasks__btn tasks__btn--danger" onClick={() => send({ type: 'confirmDelete', id })}>
          {props.repeats ? texts.deleteSeries : texts.confirmDelete}
        </button>
      </div>
    </div>
  );
}
