// One window of the program: a TopWindow with a WebView2 controller in it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/backend.hpp"
#include "platform/windows/top_window.hpp"
#include "platform/windows/webview2.hpp"

namespace velmorane::win {

struct WebContext {
  BackendHost& host;
  ComPtr<ICoreWebView2Environment> environment;  // null until the runtime has made it
  // Runs `ready` from the message loop once the environment exists (at once
  // when it does), asking for it the first time; never after a failure,
  // which goes to `fatal`. Throws std::runtime_error when the request fails
  // at once.
  std::function<void(std::function<void()> ready)> whenEnvironment;
  HICON icon = nullptr;       // large (title bar's Alt+Tab size)
  HICON smallIcon = nullptr;  // the system small-icon size
  bool automation = false;
  // The web view cannot go on (it could not be made, or the runtime ended):
  // the user is told `message` and the program ends.
  std::function<void(const std::string& message)> fatal;
  // Every window made with this context, so that all can be given new web
  // views when the runtime is made again.
  std::vector<std::weak_ptr<class WebWindow*>> windows;
};

class WebWindow final : public NativeWindow {
 public:
  WebWindow(WebContext& context, const WindowOptions& options, const std::string& bridgeScript);
  ~WebWindow() override;
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  const std::string& label() const override { return label_; }
  std::string pageUrl() const override;

  void show() override;
  void hide() override;
  void close() override { top_.close(); }
  void minimize() override { top_.minimize(); }
  void unminimize() override { top_.unminimize(); }
  void setFocus() override;
  void setAlwaysOnTop(bool onTop) override { top_.setAlwaysOnTop(onTop); }
  void setAlwaysOnBottom(bool onBottom) override { top_.setAlwaysOnBottom(onBottom); }
  void setPosition(Point physical) override { top_.setPosition(physical); }
  void setSize(Size logical) override { top_.setSize(logical); }
  void startDragging() override { top_.startDragging(); }

  double scaleFactor() const override { return top_.scaleFactor(); }
  Point outerPosition() const override { return top_.outerPosition(); }
  Size innerSize() const override { return top_.innerSize(); }
  Size outerSize() const override { return top_.outerSize(); }
  std::optional<MonitorInfo> currentMonitor() const override { return top_.currentMonitor(); }
  bool isVisible() const override { return top_.isVisible(); }

  void runScript(const std::string& script) override;
  void setShape(const WindowShape& shape) override { top_.setShape(shape); }

  // The runtime went away: a new web view from the context's next
  // environment, with the page loaded again.
  void renewWebView();

 private:
  TopWindow::Hooks hooks();
  void createController();
  void firstNavigationCompleted(ICoreWebView2NavigationCompletedEventArgs* args);
  HRESULT attach(HRESULT result, ICoreWebView2Controller* controller);
  void configure();
  bool trimContextMenus();
  static void trimContextMenu(ICoreWebView2ContextMenuRequestedEventArgs* args);
  void applyScale();
  void processFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind);
  void subscribe();
  HRESULT serveRequest(ICoreWebView2WebResourceRequestedEventArgs* args);
  HRESULT receiveMessage(ICoreWebView2WebMessageReceivedEventArgs* args);
  void execute(const std::wstring& script);

  WebContext& context_;
  std::string label_;
  std::wstring url_;
  std::wstring bridgeScript_;
  bool transparent_;
  bool keepsTime_;          // the widget: its page stays awake while hidden
  bool navigated_ = false;  // the first page has been shown
  // Asked for before the first page was there: done once it is, so that no
  // empty window is ever seen.
  bool wantShown_ = false;
  bool wantFocus_ = false;
  double scale_ = 0;  // the rasterization scale last given
  // Before top_: its hooks may run while it is being made.
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> webview_;
  TopWindow top_;
  const std::string* messageSource_ = nullptr;  // while a message is handed over
  // Callbacks that outlive the window find it gone through this.
  std::shared_ptr<WebWindow*> self_;
};

}  // namespace velmorane::win
