// The bridge's channel in a WebView2 page: returns the function that posts a
// call's JSON text (read by the host as a string), or null without one.
() => {
  const webview = window.chrome && window.chrome.webview;
  return webview ? (text) => webview.postMessage(text) : null;
}
