import type { JSX } from 'preact';
import type { DayKey } from './daykey';
import { adDateText, bsDateText } from './dateTexts';

export function Icon({ name }: { name: string }) {
  return <i class={`fa-solid ${name}`} aria-hidden="true" />;
}

/** AD date text, with the BS text after it in a small element when there is one. */
export function DayText({ day }: { day: DayKey }) {
  const bs = bsDateText(day);
  return (
    <>
      {adDateText(day)}
      {bs && <small> · {bs} BS</small>}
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
