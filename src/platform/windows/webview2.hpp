// The WebView2 glue: COM callback objects of our own, the environment
// options with our secure scheme, and the loader, looked up beside the
// program at run time so that a missing file or runtime is a message, not a
// loader error.
#pragma once

#include <windows.h>

#include <WebView2.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/windows/com_ptr.hpp"

namespace velmorane::win {

// A completion or event handler of interface I (whose IID is `iid`) calling a
// function. Nothing thrown in the function reaches WebView2: it is reported
// and E_FAIL is returned.
template <class I, const IID& iid, class... Args>
class Callback final : public I {
 public:
  using Function = std::function<HRESULT(Args...)>;

  static ComPtr<I> make(Function f) { return ComPtr<I>::adopt(new Callback(std::move(f))); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid)) {
      *out = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    try {
      return function_(args...);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "velmorane: web view callback failed: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "velmorane: web view callback failed\n");
    }
    return E_FAIL;
  }

 private:
  explicit Callback(Function f) : function_(std::move(f)) {}
  virtual ~Callback() = default;
  Function function_;
  std::atomic<ULONG> refs_{1};
};

using EnvironmentCompleted =
    Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
             IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
             ICoreWebView2Environment*>;
using ControllerCompleted = Callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                     IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                     HRESULT, ICoreWebView2Controller*>;
using WebMessageReceived = Callback<ICoreWebView2WebMessageReceivedEventHandler,
                                    IID_ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                                    ICoreWebView2WebMessageReceivedEventArgs*>;
using WebResourceRequested = Callback<ICoreWebView2WebResourceRequestedEventHandler,
                                      IID_ICoreWebView2WebResourceRequestedEventHandler,
                                      ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs*>;
using NavigationStarting = Callback<ICoreWebView2NavigationStartingEventHandler,
                                    IID_ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                                    ICoreWebView2NavigationStartingEventArgs*>;
using NewWindowRequested = Callback<ICoreWebView2NewWindowRequestedEventHandler,
                                    IID_ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                                    ICoreWebView2NewWindowRequestedEventArgs*>;
using NavigationCompleted = Callback<ICoreWebView2NavigationCompletedEventHandler,
                                     IID_ICoreWebView2NavigationCompletedEventHandler,
                                     ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*>;
using ContentLoading =
    Callback<ICoreWebView2ContentLoadingEventHandler, IID_ICoreWebView2ContentLoadingEventHandler,
             ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*>;
using ProcessFailed =
    Callback<ICoreWebView2ProcessFailedEventHandler, IID_ICoreWebView2ProcessFailedEventHandler,
             ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>;
using ContextMenuRequested = Callback<ICoreWebView2ContextMenuRequestedEventHandler,
                                      IID_ICoreWebView2ContextMenuRequestedEventHandler,
                                      ICoreWebView2*, ICoreWebView2ContextMenuRequestedEventArgs*>;
using WindowCloseRequested =
    Callback<ICoreWebView2WindowCloseRequestedEventHandler,
             IID_ICoreWebView2WindowCloseRequestedEventHandler, ICoreWebView2*, IUnknown*>;
using ScriptAdded = Callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                             IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                             HRESULT, LPCWSTR>;
using ScriptExecuted = Callback<ICoreWebView2ExecuteScriptCompletedHandler,
                                IID_ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>;

// The runtime is not installed, or cannot be used; `what` says why.
struct RuntimeMissing : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What the environment is made with.
struct EnvironmentSettings {
  std::filesystem::path userDataFolder;
  std::wstring additionalBrowserArguments;
  std::wstring secureScheme;  // registered with an authority ("scheme://host/…")
  std::wstring ownOrigin;     // the scheme's one allowed origin: our pages' own
};

// WebView2Loader.dll, from the program's own folder.
class WebView2Loader {
 public:
  // Throws RuntimeMissing when the loader or the runtime is missing.
  explicit WebView2Loader(const std::filesystem::path& folder);

  // The installed runtime's version; throws RuntimeMissing without one.
  std::wstring runtimeVersion() const;

  // Asks for the process's one environment; `done` runs from the message
  // loop once the runtime answers, with the environment or the reason there
  // is none. Nothing waits here: a message that arrives meanwhile (a second
  // start's hand-over) is handled by the program's own loop. Throws
  // RuntimeMissing or std::runtime_error when the request fails at once.
  using EnvironmentDone = std::function<void(ComPtr<ICoreWebView2Environment>,
                                             const std::string& failure, bool runtimeMissing)>;
  void requestEnvironment(const EnvironmentSettings& settings, EnvironmentDone done) const;

 private:
  using CreateEnvironment =
      HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                               ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
  using GetVersion = HRESULT(STDAPICALLTYPE*)(PCWSTR, LPWSTR*);

  UniqueLibrary library_;
  CreateEnvironment create_ = nullptr;
  GetVersion version_ = nullptr;
};

// "Velmorane needs the Microsoft Edge WebView2 Runtime (<reason>)".
std::string runtimeMissingMessage(const std::string& reason);

// An HRESULT as text with its number.
std::string hresultText(HRESULT hr);

}  // namespace velmorane::win
