import { useRef } from 'preact/hooks';
import type { Language } from '../bs';
import type { CardEvent, CardState } from './cardState';
import { DayText, Fact } from './cardParts';
import { addDays, todayDayKey } from './daykey';
import { Modal } from './modal';
import { completeOccurrence } from './repeat';
import { timesText } from './dateTexts';
import { tasksTexts } from './tasksTexts';
import '../styles/tasks-cards.css';

type Confirmation = NonNullable<CardState['confirm']>;

/** Where a repeating task goes once this occurrence is done; nothing when the series ends. */
function SeriesNext({ task, language }: { task: Confirmation['task']; language: Language }) {
  const texts = tasksTexts(language);
  const next = completeOccurrence(task, todayDayKey(), '');
  if (next.completed) return <Fact term={texts.next}>{texts.seriesEnds}</Fact>;
  return (
    <Fact term={texts.next}>
      <DayText day={next.endDate} language={language} />
    </Fact>
  );
}

/** Asks before completing a task or moving it to the next day. */
export function ConfirmCard({
  confirm,
  send,
  language = 'en',
}: {
  confirm: Confirmation;
  send: (event: CardEvent) => void;
  language?: Language;
}) {
  const texts = tasksTexts(language);
  // Enter confirms: the primary button takes the focus when the card opens.
  const confirmButton = useRef<HTMLButtonElement>(null);
  const { kind, task } = confirm;
  const cancel = () => send({ type: 'cancelConfirm' });
  return (
    <Modal
      labelledBy="confirm-title"
      overlayClass="modal--confirm"
      cardClass="modal__card--confirm"
      initialFocus={confirmButton}
      onDismiss={cancel}
    >
      <h2 class="modal__title" id="confirm-title">
        {kind === 'complete' ? texts.confirmComplete : texts.confirmMove}
      </h2>
      <p class="confirm__task">{task.title}</p>
      {kind === 'complete' && task.repeat && (
        <dl class="modal__facts">
          <Fact term={texts.thisOne}>
            <DayText day={task.endDate} language={language} />
          </Fact>
          <SeriesNext task={task} language={language} />
        </dl>
      )}
      {kind === 'transfer' && (
        <dl class="modal__facts">
          <Fact term={texts.from}>
            <DayText day={task.endDate} language={language} />
          </Fact>
          <Fact term={texts.to}>
            <DayText day={addDays(task.endDate, 1)} language={language} />
          </Fact>
          {task.transferCount > 0 && <Fact term={texts.alreadyMoved}>{timesText(task.transferCount, language)}</Fact>}
        </dl>
      )}
      <div class="modal__actions">
        <button type="button" class="tasks__btn tasks__btn--quiet" onClick={cancel}>
          {texts.cancel}
        </button>
        <button type="button" class="tasks__btn tasks__btn--primary" ref={confirmButton} onClick={() => send({ type: 'confirm' })}>
          {kind === 'complete' ? texts.complete : texts.move}
        </button>
      </div>
    </Modal>
  );
}
