#include "platform/windows/web_window.hpp"

#include <shlwapi.h>

#include <cstdio>
#include <vector>

#include "lib/context_menu.hpp"
#include "lib/origin.hpp"
#include "platform/windows/dpi.hpp"
#include "platform/windows/text.hpp"

namespace velmorane::win {

namespace {

const wchar_t* reasonPhrase(int status) {
  switch (status) {
    case 200:
      return L"OK";
    case 403:
      return L"Forbidden";
    case 404:
      return L"Not Found";
    default:
      return L"Internal Server Error";
  }
}

std::wstring source(ICoreWebView2* webview) {
  CoTaskString uri;
  if (!webview || FAILED(webview->get_Source(uri.put())) || !uri.get()) return {};
  return uri.get();
}

}  // namespace

WebWindow::WebWindow(WebContext& context, const WindowOptions& options,
                     const std::string& bridgeScript)
    : context_(context),
      label_(options.label),
      url_(widen(options.url)),
      // Only top-level documents get the bridge; frames have no channel.
      bridgeScript_(widen("if (window === window.top) {\n" + bridgeScript + "\n}")),
      transparent_(options.transparent),
      keepsTime_(options.label == "main"),
      top_(options, context.icon, hooks(), context.smallIcon),
      self_(std::make_shared<WebWindow*>(this)) {
  std::erase_if(context_.windows, [](const auto& w) { return w.expired(); });
  context_.windows.push_back(self_);
  std::weak_ptr<WebWindow*> weak = self_;
  context_.whenEnvironment([weak] {
    if (auto alive = weak.lock(); alive && *alive) (*alive)->createController();
  });
}

void WebWindow::renewWebView() {
  if (top_.destroyed()) return;
  if (controller_) controller_->Close();
  controller_.reset();
  webview_.reset();
  scale_ = 0;
  context_.host.pageChanged(*this);
  std::weak_ptr<WebWindow*> weak = self_;
  context_.whenEnvironment([weak] {
    if (auto alive = weak.lock(); alive && *alive) (*alive)->createController();
  });
}

void WebWindow::createController() {
  if (top_.destroyed()) return;
  std::weak_ptr<WebWindow*> weak = self_;
  auto completed = ControllerCompleted::make([weak](HRESULT hr, ICoreWebView2Controller* c) {
    auto alive = weak.lock();
    if (!alive) {
      if (c) c->Close();
      return S_OK;
    }
    return (*alive)->attach(hr, c);
  });
  // A transparent window's web view is transparent from its first frame,
  // where the runtime takes the colour with the controller; otherwise it is
  // set as soon as the controller exists, and the window is shown only once
  // its first page has loaded (below), so no white frame is ever seen.
  HRESULT hr = E_NOINTERFACE;
  auto env10 =
      context_.environment.query<ICoreWebView2Environment10>(IID_ICoreWebView2Environment10);
  ComPtr<ICoreWebView2ControllerOptions> controllerOptions;
  if (transparent_ && env10 &&
      SUCCEEDED(env10->CreateCoreWebView2ControllerOptions(controllerOptions.put())) &&
      controllerOptions) {
    if (auto o3 = controllerOptions.query<ICoreWebView2ControllerOptions3>(
            IID_ICoreWebView2ControllerOptions3)) {
      o3->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{0, 0, 0, 0});
      hr = env10->CreateCoreWebView2ControllerWithOptions(top_.hwnd(), controllerOptions.get(),
                                                          completed.get());
    }
  }
  if (hr == E_NOINTERFACE)
    hr = context_.environment->CreateCoreWebView2Controller(top_.hwnd(), completed.get());
  // Refused at once: as a failed completion, the user is told and the
  // program ends, rather than leaving a window that never shows.
  if (FAILED(hr) && context_.fatal)
    context_.fatal("the web view of window \"" + label_ +
                   "\" could not be created: " + hresultText(hr));
}

WebWindow::~WebWindow() {
  *self_ = nullptr;
  self_.reset();
  if (controller_) controller_->Close();
}

TopWindow::Hooks WebWindow::hooks() {
  TopWindow::Hooks h;
  h.resized = [this](RECT client) {
    if (!controller_) return;
    applyScale();  // a new monitor's DPI arrives as a resize
    controller_->put_Bounds(client);
  };
  h.visibility = [this](bool visible) {
    // A hidden or minimised window's page needs no drawing, except the
    // widget's: the runtime throttles an invisible page's timers (to once a
    // minute after five minutes), and its chime and reminders would come
    // late while it sits in the tray.
    if (keepsTime_ && !visible) return;
    BOOL now = FALSE;
    if (controller_ && SUCCEEDED(controller_->get_IsVisible(&now)) && (now != FALSE) != visible)
      controller_->put_IsVisible(visible ? TRUE : FALSE);
  };
  h.settingChanged = [this] {
    if (controller_) applyScale();  // the text size may have changed
  };
  h.moved = [this] {
    if (controller_) controller_->NotifyParentWindowPositionChanged();
    context_.host.windowMoved(*this);
  };
  h.focused = [this] {
    if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  };
  // Alt+F4 on the widget sends it to the tray, as its hide button does; the
  // tray's Quit and the exit button end the program.
  h.userClose = [this] {
    if (label_ != "main") return false;
    hide();
    return true;
  };
  h.destroyed = [this] {
    if (controller_) {
      controller_->Close();
      controller_.reset();
      webview_.reset();
    }
    context_.host.windowClosed(*this);
  };
  return h;
}

HRESULT WebWindow::attach(HRESULT result, ICoreWebView2Controller* controller) {
  if (top_.destroyed()) {
    // Closed while the controller was being made: nothing is wanted of it.
    if (controller) controller->Close();
    return S_OK;
  }
  if (FAILED(result) || !controller) {
    if (context_.fatal)
      context_.fatal("the web view of window \"" + label_ +
                     "\" could not be created: " + hresultText(result));
    return S_OK;
  }
  controller_ = ComPtr<ICoreWebView2Controller>::retain(controller);
  if (FAILED(controller_->get_CoreWebView2(webview_.put())) || !webview_) {
    controller_->Close();
    controller_.reset();
    webview_.reset();
    if (context_.fatal)
      context_.fatal("the web view of window \"" + label_ + "\" could not be created");
    return S_OK;
  }
  configure();
  subscribe();
  // Our own scale (applyScale): the runtime's would fold Windows' text size
  // into the widget too, whose page would then overflow its fixed size.
  if (auto c3 = controller_.query<ICoreWebView2Controller3>(IID_ICoreWebView2Controller3))
    c3->put_ShouldDetectMonitorScaleChanges(FALSE);
  applyScale();
  RECT client{};
  GetClientRect(top_.hwnd(), &client);
  controller_->put_Bounds(client);
  controller_->put_IsVisible(IsWindowVisible(top_.hwnd()) && !IsIconic(top_.hwnd()) ? TRUE : FALSE);

  // Navigate once the bridge is in place, so the first page has it too.
  std::weak_ptr<WebWindow*> weak = self_;
  auto added = ScriptAdded::make([weak](HRESULT hr, LPCWSTR) {
    auto alive = weak.lock();
    if (!alive || !*alive || !(*alive)->webview_) return S_OK;
    WebWindow& w = **alive;
    if (FAILED(hr))
      std::fprintf(stderr, "velmorane: the bridge could not be added to window \"%s\": %s\n",
                   w.label_.c_str(), hresultText(hr).c_str());
    w.webview_->Navigate(w.url_.c_str());
    if (GetFocus() == w.top_.hwnd())
      w.controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    return S_OK;
  });
  webview_->AddScriptToExecuteOnDocumentCreated(bridgeScript_.c_str(), added.get());
  return S_OK;
}

void WebWindow::configure() {
  ComPtr<ICoreWebView2Settings> settings;
  if (SUCCEEDED(webview_->get_Settings(settings.put())) && settings) {
    const BOOL tools = context_.automation ? TRUE : FALSE;
    settings->put_AreDevToolsEnabled(tools);
    // The engine's menu only in its trimmed form: text fields keep their
    // editing commands. A runtime that cannot trim it shows none.
    settings->put_AreDefaultContextMenusEnabled(tools || trimContextMenus() ? TRUE : FALSE);
    settings->put_IsZoomControlEnabled(FALSE);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_AreHostObjectsAllowed(FALSE);
    settings->put_IsWebMessageEnabled(TRUE);
    settings->put_IsScriptEnabled(TRUE);
    // Reload, print, find and the like have no place in a widget.
    if (auto s3 = settings.query<ICoreWebView2Settings3>(IID_ICoreWebView2Settings3))
      s3->put_AreBrowserAcceleratorKeysEnabled(tools);
    if (auto s5 = settings.query<ICoreWebView2Settings5>(IID_ICoreWebView2Settings5))
      s5->put_IsPinchZoomEnabled(FALSE);
    if (auto s4 = settings.query<ICoreWebView2Settings4>(IID_ICoreWebView2Settings4)) {
      // Task titles are not addresses or names to be offered again.
      s4->put_IsGeneralAutofillEnabled(FALSE);
      s4->put_IsPasswordAutosaveEnabled(FALSE);
    }
  }
  if (transparent_) {
    // Fully transparent (high-contrast themes included): only what the page
    // paints is seen.
    if (auto c2 = controller_.query<ICoreWebView2Controller2>(IID_ICoreWebView2Controller2))
      c2->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{0, 0, 0, 0});
  }
}

bool WebWindow::trimContextMenus() {
  auto w11 = webview_.query<ICoreWebView2_11>(IID_ICoreWebView2_11);
  if (!w11) return false;
  EventRegistrationToken token{};
  return SUCCEEDED(w11->add_ContextMenuRequested(
      ContextMenuRequested::make([](ICoreWebView2*, ICoreWebView2ContextMenuRequestedEventArgs* a) {
        trimContextMenu(a);
        return S_OK;
      }).get(),
      &token));
}

void WebWindow::trimContextMenu(ICoreWebView2ContextMenuRequestedEventArgs* args) {
  MenuTarget target;
  ComPtr<ICoreWebView2ContextMenuTarget> about;
  if (SUCCEEDED(args->get_ContextMenuTarget(about.put())) && about) {
    BOOL editable = FALSE, selection = FALSE;
    about->get_IsEditable(&editable);
    about->get_HasSelection(&selection);
    target = {editable != FALSE, selection != FALSE};
  }
  ComPtr<ICoreWebView2ContextMenuItemCollection> items;
  UINT32 count = 0;
  std::vector<MenuEntry> entries;
  if (SUCCEEDED(args->get_MenuItems(items.put())) && items && SUCCEEDED(items->get_Count(&count))) {
    for (UINT32 i = 0; i < count; ++i) {
      ComPtr<ICoreWebView2ContextMenuItem> item;
      CoTaskString name;
      COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND kind = COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_COMMAND;
      if (SUCCEEDED(items->GetValueAtIndex(i, item.put())) && item) {
        item->get_Name(name.put());
        item->get_Kind(&kind);
      }
      entries.push_back({name.get() ? narrow(name.get()) : std::string(),
                         kind == COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SEPARATOR});
    }
  }
  const auto kept = keptMenuItems(target, entries);
  if (kept.empty()) {
    // Handled with no command chosen: no menu at all.
    args->put_Handled(TRUE);
    return;
  }
  std::vector<bool> keep(entries.size());
  for (std::size_t i : kept) keep[i] = true;
  // From the end, so the places still to be removed do not move.
  for (UINT32 i = count; i-- > 0;)
    if (!keep[i]) items->RemoveValueAtIndex(i);
}

void WebWindow::subscribe() {
  std::weak_ptr<WebWindow*> weak = self_;
  auto window = [weak]() -> WebWindow* {
    auto alive = weak.lock();
    return alive ? *alive : nullptr;
  };
  EventRegistrationToken token{};

  // Every request, ours or not: ours are answered from the embedded content,
  // all others refused here, so nothing ever reaches the network.
  // Where the runtime has it, the filter names every source (service and
  // shared workers too); the older call is deprecated.
  if (auto w22 = webview_.query<ICoreWebView2_22>(IID_ICoreWebView2_22))
    w22->AddWebResourceRequestedFilterWithRequestSourceKinds(
        L"*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL);
  else
    webview_->AddWebResourceRequestedFilter(L"*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  webview_->add_WebResourceRequested(
      WebResourceRequested::make([window](ICoreWebView2*,
                                          ICoreWebView2WebResourceRequestedEventArgs* a) {
        WebWindow* w = window();
        return w ? w->serveRequest(a) : S_OK;
      }).get(),
      &token);

  auto keepHome =
      NavigationStarting::make([](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* a) {
        CoTaskString uri;
        if (FAILED(a->get_Uri(uri.put())) || !uri.get() || !isAppOrigin(narrow(uri.get())))
          a->put_Cancel(TRUE);
        return S_OK;
      });
  webview_->add_NavigationStarting(keepHome.get(), &token);
  webview_->add_FrameNavigationStarting(keepHome.get(), &token);

  webview_->add_NewWindowRequested(
      NewWindowRequested::make([](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* a) {
        a->put_Handled(TRUE);  // no window but those the core opens
        return S_OK;
      }).get(),
      &token);

  webview_->add_WebMessageReceived(
      WebMessageReceived::make([window](ICoreWebView2*,
                                        ICoreWebView2WebMessageReceivedEventArgs* a) {
        WebWindow* w = window();
        return w ? w->receiveMessage(a) : S_OK;
      }).get(),
      &token);

  webview_->add_ContentLoading(
      ContentLoading::make([window](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) {
        if (WebWindow* w = window()) w->context_.host.pageChanged(*w);
        return S_OK;
      }).get(),
      &token);

  webview_->add_ProcessFailed(
      ProcessFailed::make([window](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* a) {
        COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
        if (WebWindow* w = window(); w && SUCCEEDED(a->get_ProcessFailedKind(&kind)))
          w->processFailed(kind);
        return S_OK;
      }).get(),
      &token);

  webview_->add_NavigationCompleted(
      NavigationCompleted::make([window](ICoreWebView2*,
                                         ICoreWebView2NavigationCompletedEventArgs* a) {
        WebWindow* w = window();
        if (w && !w->navigated_) w->firstNavigationCompleted(a);
        return S_OK;
      }).get(),
      &token);

  webview_->add_WindowCloseRequested(
      WindowCloseRequested::make([window](ICoreWebView2*, IUnknown*) {
        if (WebWindow* w = window()) w->close();
        return S_OK;
      }).get(),
      &token);
}

void WebWindow::firstNavigationCompleted(ICoreWebView2NavigationCompletedEventArgs* args) {
  BOOL success = FALSE;
  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  if (FAILED(args->get_IsSuccess(&success))) success = FALSE;
  if (!success) {
    // A window whose page never came would stay invisible: as a failed
    // controller, the user is told and the program ends.
    args->get_WebErrorStatus(&status);
    if (context_.fatal)
      context_.fatal("the page of window \"" + label_ +
                     "\" could not be loaded (web error status " +
                     std::to_string(static_cast<int>(status)) + ")");
    return;
  }
  navigated_ = true;
  top_.showInitially();
  if (wantShown_) top_.show();
  if (wantFocus_) setFocus();
  wantShown_ = wantFocus_ = false;
}

void WebWindow::show() {
  if (!navigated_) {
    wantShown_ = true;
    return;
  }
  top_.show();
}

void WebWindow::hide() {
  wantShown_ = wantFocus_ = false;
  top_.hide();
}

void WebWindow::processFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  std::fprintf(stderr, "velmorane: a web view process of window \"%s\" failed (kind %d)\n",
               label_.c_str(), static_cast<int>(kind));
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
      // The page is gone with its subscriptions; a new one subscribes again.
      context_.host.pageChanged(*this);
      if (webview_) webview_->Reload();
      break;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      // Every web view of the environment went with it.
      if (context_.fatal)
        context_.fatal("the Microsoft Edge WebView2 Runtime stopped; please start Velmorane again");
      break;
    default:
      // An unresponsive page may recover and keeps its state; the GPU and
      // utility processes are restarted by the runtime.
      break;
  }
}

void WebWindow::applyScale() {
  auto c3 = controller_.query<ICoreWebView2Controller3>(IID_ICoreWebView2Controller3);
  // Every window follows Windows' text size, as the system's own windows do;
  // the widget's page sizes its window by the same factor (textScale).
  const double scale = top_.scaleFactor() * textScaleFactor();
  if (!c3 || scale == scale_) return;
  if (SUCCEEDED(c3->put_RasterizationScale(scale))) scale_ = scale;
}

HRESULT WebWindow::serveRequest(ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  CoTaskString uri;
  if (FAILED(args->get_Request(request.put())) || !request || FAILED(request->get_Uri(uri.put())))
    return S_OK;
  const std::string url = uri.get() ? narrow(uri.get()) : std::string();

  int status = 403;
  std::wstring headers;
  ComPtr<IStream> body;
  if (isAppOrigin(url)) {
    AssetResponse response = context_.host.serve(url, this);
    status = response.status;
    headers = L"Content-Type: " + widen(response.contentType);
    if (response.contentSecurityPolicy)
      headers += L"\r\nContent-Security-Policy: " + widen(*response.contentSecurityPolicy);
    // The body goes out decoded: WebView2 does not decode a Content-Encoding
    // on responses made here.
    body = ComPtr<IStream>::adopt(
        SHCreateMemStream(reinterpret_cast<const BYTE*>(response.body.data()),
                          static_cast<UINT>(response.body.size())));
  }
  ComPtr<ICoreWebView2WebResourceResponse> answer;
  const HRESULT hr = context_.environment->CreateWebResourceResponse(
      body.get(), status, reasonPhrase(status), headers.c_str(), answer.put());
  if (SUCCEEDED(hr) && answer) args->put_Response(answer.get());
  return S_OK;
}

HRESULT WebWindow::receiveMessage(ICoreWebView2WebMessageReceivedEventArgs* args) {
  CoTaskString from;
  CoTaskString text;
  args->get_Source(from.put());
  // The page posts JSON text; anything else is no call of ours.
  if (FAILED(args->TryGetWebMessageAsString(text.put())) || !text.get()) return S_OK;
  // The core checks where the message came from: the sender's own address,
  // as WebView2 reports it, not what the page says.
  const std::string sender = from.get() ? narrow(from.get()) : std::string();
  messageSource_ = &sender;
  try {
    context_.host.receive(*this, narrow(text.get()));
  } catch (...) {
    messageSource_ = nullptr;
    throw;
  }
  messageSource_ = nullptr;
  return S_OK;
}

std::string WebWindow::pageUrl() const {
  if (messageSource_) return *messageSource_;
  return narrow(source(webview_.get()));
}

void WebWindow::setFocus() {
  if (!navigated_) {
    wantFocus_ = true;
    return;
  }
  top_.setFocus();
  if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

void WebWindow::runScript(const std::string& script) {
  // Before the web view exists there is no page for the script to reach.
  if (webview_) execute(widen(script));
}

void WebWindow::execute(const std::wstring& script) {
  // Scripts run in the order handed over; their results are not needed.
  webview_->ExecuteScript(script.c_str(),
                          ScriptExecuted::make([](HRESULT, LPCWSTR) { return S_OK; }).get());
}

}  // namespace velmorane::win
