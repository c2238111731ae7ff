// The bridge's channel in a WebKitGTK page: given the script message
// handler's name, returns the function that posts a call's JSON text, or
// null without one.
(name) => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers[name];
  return handler ? (text) => { handler.postMessage(text); } : null;
}
