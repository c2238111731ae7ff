// Recording stand-ins for Web Audio and speech synthesis, for tests only.
import { vi } from 'vitest';
import { forgetAudioContext } from './bell';

export type ParamEvent =
  | { kind: 'set'; value: number; time: number }
  | { kind: 'linear'; value: number; time: number }
  | { kind: 'exp'; value: number; time: number };

export class FakeParam {
  readonly events: ParamEvent[] = [];
  constructor(public value: number) {}
  setValueAtTime(value: number, time: number): this {
    this.events.push({ kind: 'set', value, time });
    return this;
  }
  linearRampToValueAtTime(value: number, time: number): this {
    this.events.push({ kind: 'linear', value, time });
    return this;
  }
  exponentialRampToValueAtTime(value: number, time: number): this {
    this.events.push({ kind: 'exp', value, time });
    return this;
  }
}

export class FakeNode {
  readonly outputs: FakeNode[] = [];
  disconnects = 0;
  constructor(readonly kind: string) {}
  connect<T extends FakeNode>(target: T): T {
    this.outputs.push(target);
    return target;
  }
  disconnect(): void {
    this.disconnects += 1;
  }
}

export class FakeGain extends FakeNode {
  readonly gain = new FakeParam(1);
  constructor() {
    super('gain');
  }
}

export class FakeOscillator extends FakeNode {
  type = 'sine';
  readonly frequency = new FakeParam(440);
  startTime: number | undefined;
  /** Every argument `stop` was called with; undefined for a bare `stop()`. */
  readonly stopCalls: (number | undefined)[] = [];
  ended = false;
  private readonly endedListeners: (() => void)[] = [];
  constructor() {
    super('oscillator');
  }
  start(when = 0): void {
    this.startTime = when;
  }
  stop(when?: number): void {
    // Older engines refuse to stop a source that has already finished.
    if (this.ended) throw new Error('InvalidStateError: source already stopped');
    this.stopCalls.push(when);
  }
  addEventListener(type: string, listener: () => void): void {
    if (type === 'ended') this.endedListeners.push(listener);
  }
  /** Plays the end of the oscillator: fires its 'ended' listeners once. */
  finish(): void {
    if (this.ended) return;
    this.ended = true;
    for (const listener of this.endedListeners.splice(0)) listener();
  }
}

export class FakeAudioContext {
  currentTime = 0;
  state: 'running' | 'suspended' | 'closed' = 'running';
  readonly destination = new FakeNode('destination');
  readonly oscillators: FakeOscillator[] = [];
  readonly gains: FakeGain[] = [];
  resumeCalls = 0;
  resumeResult: () => Promise<void> = () => Promise.resolve();

  createOscillator(): FakeOscillator {
    const osc = new FakeOscillator();
    this.oscillators.push(osc);
    return osc;
  }
  createGain(): FakeGain {
    const gain = new FakeGain();
    this.gains.push(gain);
    return gain;
  }
  resume(): Promise<void> {
    this.resumeCalls += 1;
    return this.resumeResult();
  }

  /** Gain stages fed straight into the output: one per strike. */
  masters(): FakeGain[] {
    return this.gains.filter((g) => g.outputs.includes(this.destination));
  }
  /** The distinct start times of the strikes, in order. */
  strikeTimes(): number[] {
    return [...new Set(this.oscillators.map((o) => o.startTime ?? NaN))];
  }
  /** The envelope stage an oscillator feeds. */
  envelopeOf(osc: FakeOscillator): FakeGain {
    return osc.outputs[0] as FakeGain;
  }
}

export interface FakeAudio {
  /** Every context built so far; the window should build one at most. */
  readonly contexts: FakeAudioContext[];
  /** The one context, built at once if no ring has built it yet. */
  context(): FakeAudioContext;
}

/**
 * Puts a fake audio context facility on the global object under `name` and
 * drops any context kept from an earlier test. `setup` adjusts each new context.
 */
export function installFakeAudio(
  name: 'AudioContext' | 'webkitAudioContext' = 'AudioContext',
  setup: (ctx: FakeAudioContext) => void = () => undefined,
): FakeAudio {
  forgetAudioContext();
  const contexts: FakeAudioContext[] = [];
  class InstalledContext extends FakeAudioContext {
    constructor() {
      super();
      setup(this);
      contexts.push(this);
    }
  }
  vi.stubGlobal(name, InstalledContext);
  return {
    contexts,
    context() {
      if (contexts.length === 0) new InstalledContext();
      return contexts[0] as FakeAudioContext;
    },
  };
}

/** Removes every audio facility from the global object. */
export function removeAudio(): void {
  forgetAudioContext();
  vi.stubGlobal('AudioContext', undefined);
  vi.stubGlobal('webkitAudioContext', undefined);
}

export interface FakeVoice {
  name: string;
  lang: string;
  localService: boolean;
  default?: boolean;
}

export function voice(name: string, lang: string, localService: boolean): FakeVoice {
  return { name, lang, localService };
}

export class FakeUtterance {
  voice: FakeVoice | null = null;
  rate = 1;
  volume = 1;
  onend: (() => void) | null = null;
  onerror: ((event: { error: string }) => void) | null = null;
  constructor(readonly text: string) {}
}

export class FakeSpeech {
  voices: FakeVoice[] = [];
  readonly spoken: FakeUtterance[] = [];
  /** 'speak <text>' and 'cancel' in the order they happened. */
  readonly log: string[] = [];
  getVoicesCalls = 0;
  private readonly listeners = new Set<() => void>();

  getVoices(): FakeVoice[] {
    this.getVoicesCalls += 1;
    return this.voices;
  }
  speak(utterance: FakeUtterance): void {
    this.spoken.push(utterance);
    this.log.push(`speak ${utterance.text}`);
  }
  cancel(): void {
    this.log.push('cancel');
  }
  addEventListener(type: string, listener: () => void): void {
    if (type === 'voiceschanged') this.listeners.add(listener);
  }
  removeEventListener(type: string, listener: () => void): void {
    if (type === 'voiceschanged') this.listeners.delete(listener);
  }
  get listenerCount(): number {
    return this.listeners.size;
  }
  fireVoicesChanged(): void {
    for (const listener of [...this.listeners]) listener();
  }
  texts(): string[] {
    return this.spoken.map((u) => u.text);
  }
  /** Ends the last utterance as the engine would: spoken, or with `error`. */
  finish(error?: string): void {
    const last = this.spoken.at(-1);
    if (error === undefined) last?.onend?.();
    else last?.onerror?.({ error });
  }
}

/** Puts a fake speech facility on the global object. */
export function installFakeSpeech(voices: FakeVoice[] = []): FakeSpeech {
  const speech = new FakeSpeech();
  speech.voices = voices;
  vi.stubGlobal('speechSynthesis', speech);
  vi.stubGlobal('SpeechSynthesisUtterance', FakeUtterance);
  return speech;
}

export function removeSpeech(): void {
  vi.stubGlobal('speechSynthesis', undefined);
  vi.stubGlobal('SpeechSynthesisUtterance', undefined);
}
