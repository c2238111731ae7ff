// The page side of the bridge, added to every top-level page of a window at
// document start. The host calls this function with the window's label and
// the backend's post function (or null where the page has no channel to the
// host); it defines window.__VELMORANE__. Answers come back as
// __settle(id, ok, payload), events as __deliver(event, payload), both run
// by the host in the page.
(label, post) => {
  'use strict';
  if (window.__VELMORANE__ || typeof post !== 'function') return;
  // Ids carry a token of this page, so an answer meant for a page that has
  // since been replaced settles nothing in its successor.
  const page = Math.random().toString(36).slice(2, 10) || 'p';
  const pending = new Map();
  let serial = 0;
  let sink = null;
  const bridge = {
    label,
    invoke(op, args) {
      const id = page + '.' + (++serial);
      let message;
      try {
        message = JSON.stringify({ id, op, args: args === undefined ? {} : args });
      } catch (error) {
        return Promise.reject(error);
      }
      return new Promise((resolve, reject) => {
        pending.set(id, { resolve, reject });
        try {
          post(message);
        } catch (error) {
          pending.delete(id);
          reject(error);
        }
      });
    },
    onEvent(next) { sink = typeof next === 'function' ? next : null; },
  };
  Object.defineProperty(bridge, '__settle', {
    value(id, ok, payload) {
      const call = pending.get(id);
      if (!call) return;
      pending.delete(id);
      if (ok) call.resolve(payload);
      else call.reject(new Error(typeof payload === 'string' ? payload : String(payload)));
    },
  });
  Object.defineProperty(bridge, '__deliver', {
    value(event, payload) {
      if (!sink) return;
      try { sink(event, payload); } catch (error) { console.error('[events] sink failed:', error); }
    },
  });
  Object.defineProperty(window, '__VELMORANE__', { value: Object.freeze(bridge) });
}
