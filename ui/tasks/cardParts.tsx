import type { JSX } from 'preact';
import type { Language } from '../bs';
import type { DayKey } from './daykey';
import { adDateText, bsDateText } from './dateTexts';
import { tasksTexts } from './tasksTexts';

export function Icon({ name }: { name: string }) {
  return <i class={`fa-solid ${name}`} aria-hidden="true" />;
}

/** AD date text, with the BS text after it in a small element when there is one. */
export function DayText({ day, language = 'en' }: { day: DayKey; language?: Language }) {
  const bs = bsDateText(day, language);
  return (
    <>
      {adDateText(day, language)}
      {bs && <small> · {bs} {tasksTexts(language).bsSuffix}</small>}
    </>
  );
}

/** One term and its value in a card's list of facts. */
export function Fact({ term, children }: { term: string; children: JSX.Element | string }) {
  return (
    <div class="modal__fact">
      <dt>{term}</dt>
      <dd>{children}</dd>
    </div>
  );
}
