import { useEffect, useState } from 'preact/hooks';
import { localiseDigits, type Language } from '../bs';
import { langTag } from '../texts';
import type { SettingsRecord } from './record';
import { formatOpacity } from './settingsChoices';
import { settingsTexts } from './settingsTexts';

type Colour = 'backgroundColor' | 'foregroundColor';

const HEX_COLOUR = /^#[0-9a-f]{6}$/i;

/**
 * A colour with its swatch and its #rrggbb code. Some web views never stop on
 * a colour input with Tab, so the code field is the keyboard's way in.
 */
function ColourRow(props: { id: string; label: string; value: string; language: Language; onColour: (value: string) => void }) {
  const texts = settingsTexts(props.language);
  const [draft, setDraft] = useState(props.value);
  useEffect(() => setDraft(props.value), [props.value]);
  const invalid = !HEX_COLOUR.test(draft);
  return (
    <div class="settings__row settings__colour-row">
      <label class="settings__label" for={`${props.id}-code`}>
        {props.label}
      </label>
      <span class="settings__colour">
        <input
          type="color"
          class="settings__color"
          aria-label={props.label}
          tabIndex={0}
          value={props.value}
          onInput={(event) => props.onColour(event.currentTarget.value)}
        />
        <input
          id={`${props.id}-code`}
          type="text"
          class="settings__hex"
          lang="en"
          spellcheck={false}
          autoComplete="off"
          maxLength={7}
          aria-describedby={`${props.id}-hint`}
          aria-invalid={invalid ? 'true' : 'false'}
          value={draft}
          onInput={(event) => {
            const text = event.currentTarget.value.trim();
            setDraft(text);
            // Stored once the code is whole; a half-typed one changes nothing.
            if (HEX_COLOUR.test(text)) props.onColour(text.toLowerCase());
          }}
          onBlur={() => setDraft(props.value)}
        />
        <small id={`${props.id}-hint`} class="settings__hint" lang={langTag(props.language)}>
          {texts.colourCodeHint}
        </small>
      </span>
    </div>
  );
}

/** The widget's colours and its background opacity. */
export function AppearanceSection(props: {
  record: SettingsRecord;
  update: (change: Partial<SettingsRecord>) => void;
  language?: Language;
}) {
  const { record, update } = props;
  const language = props.language ?? 'en';
  const texts = settingsTexts(language);
  const colour = (member: Colour) => (value: string) => update({ [member]: value });
  return (
    <section class="settings__section">
      <h2 class="settings__section-title">{texts.appearance}</h2>
      <ColourRow
        id="background-colour"
        label={texts.backgroundColour}
        value={record.backgroundColor}
        language={language}
        onColour={colour('backgroundColor')}
      />
      <ColourRow
        id="text-colour"
        label={texts.textColour}
        value={record.foregroundColor}
        language={language}
        onColour={colour('foregroundColor')}
      />
      <label class="settings__row settings__row--stacked">
        <span class="settings__label">
          {texts.backgroundOpacity}
          <span class="settings__value">{localiseDigits(formatOpacity(record.backgroundOpacity), language)}</span>
        </span>
        <input
          type="range"
          class="settings__range"
          min={0}
          max={1}
          step={0.05}
          value={record.backgroundOpacity}
          onInput={(event) => update({ backgroundOpacity: Number(event.currentTarget.value) })}
        />
        <small class="settings__hint">{texts.opacityHint}</small>
      </label>
    </section>
  );
}
