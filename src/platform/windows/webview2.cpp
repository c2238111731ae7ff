#include "platform/windows/webview2.hpp"

#include <cstring>
#include <cwchar>

#include "platform/windows/text.hpp"

namespace velmorane::win {

namespace {

LPWSTR coTaskCopy(const std::wstring& text) {
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  auto* out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (out) std::memcpy(out, text.c_str(), bytes);
  return out;
}

// A COM object's reference count and IUnknown, for the option objects that
// WebView2 reads during CreateCoreWebView2EnvironmentWithOptions.
class RefCounted {
 protected:
  virtual ~RefCounted() = default;
  ULONG addRef() { return ++refs_; }
  ULONG release() {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

// Our scheme: secure (module scripts, crypto.randomUUID), with an authority,
// so pages live at "velmorane://localhost/…" exactly as on Linux, and open to
// no origin but its own: the runtime treats requests of a custom scheme's
// page to that scheme as cross-origin unless its origin is listed.
class SchemeRegistration final : public ICoreWebView2CustomSchemeRegistration, RefCounted {
 public:
  SchemeRegistration(std::wstring scheme, std::wstring origin)
      : scheme_(std::move(scheme)), origin_(std::move(origin)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) ||
        IsEqualIID(riid, IID_ICoreWebView2CustomSchemeRegistration)) {
      *out = static_cast<ICoreWebView2CustomSchemeRegistration*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return addRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return release(); }

  HRESULT STDMETHODCALLTYPE get_SchemeName(LPWSTR* name) override {
    if (!name) return E_POINTER;
    *name = coTaskCopy(scheme_);
    return *name ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_TreatAsSecure(BOOL* value) override {
    if (!value) return E_POINTER;
    *value = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_TreatAsSecure(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetAllowedOrigins(UINT32* count, LPWSTR** origins) override {
    if (!count || !origins) return E_POINTER;
    *count = 0;
    *origins = nullptr;
    if (origin_.empty()) return S_OK;
    // The caller frees the array and each entry with CoTaskMemFree.
    auto** array = static_cast<LPWSTR*>(CoTaskMemAlloc(sizeof(LPWSTR)));
    if (!array) return E_OUTOFMEMORY;
    array[0] = coTaskCopy(origin_);
    if (!array[0]) {
      CoTaskMemFree(array);
      return E_OUTOFMEMORY;
    }
    *origins = array;
    *count = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetAllowedOrigins(UINT32, LPCWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_HasAuthorityComponent(BOOL* value) override {
    if (!value) return E_POINTER;
    *value = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_HasAuthorityComponent(BOOL) override { return E_NOTIMPL; }

 private:
  std::wstring scheme_;
  std::wstring origin_;
};

class EnvironmentOptions final : public ICoreWebView2EnvironmentOptions,
                                 public ICoreWebView2EnvironmentOptions4,
                                 RefCounted {
 public:
  EnvironmentOptions(std::wstring arguments, std::wstring scheme, std::wstring origin)
      : arguments_(std::move(arguments)),
        scheme_(ComPtr<ICoreWebView2CustomSchemeRegistration>::adopt(
            new SchemeRegistration(std::move(scheme), std::move(origin)))) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ICoreWebView2EnvironmentOptions)) {
      *out = static_cast<ICoreWebView2EnvironmentOptions*>(this);
    } else if (IsEqualIID(riid, IID_ICoreWebView2EnvironmentOptions4)) {
      *out = static_cast<ICoreWebView2EnvironmentOptions4*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    addRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return addRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return release(); }

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return copyOut(arguments_, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    arguments_ = value ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override {
    return copyOut(language_, value);
  }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override {
    language_ = value ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return copyOut(targetVersion_, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    targetVersion_ = value ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (!allow) return E_POINTER;
    *allow = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override {
    return S_OK;
  }

  // The caller frees the array with CoTaskMemFree and releases each entry.
  HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(
      UINT32* count, ICoreWebView2CustomSchemeRegistration*** registrations) override {
    if (!count || !registrations) return E_POINTER;
    auto** array = static_cast<ICoreWebView2CustomSchemeRegistration**>(
        CoTaskMemAlloc(sizeof(ICoreWebView2CustomSchemeRegistration*)));
    if (!array) return E_OUTOFMEMORY;
    array[0] = scheme_.get();
    array[0]->AddRef();
    *registrations = array;
    *count = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  SetCustomSchemeRegistrations(UINT32, ICoreWebView2CustomSchemeRegistration**) override {
    return E_NOTIMPL;
  }

 private:
  static HRESULT copyOut(const std::wstring& text, LPWSTR* value) {
    if (!value) return E_POINTER;
    *value = text.empty() ? nullptr : coTaskCopy(text);
    return (text.empty() || *value) ? S_OK : E_OUTOFMEMORY;
  }

  std::wstring arguments_;
  std::wstring language_;
  // Our pages live on a custom scheme, which runtimes before 110.0.1587.40
  // cannot register, and their styles use color-mix(), which Chromium has
  // from 111: an older runtime is, to the loader, none, and the user is told
  // to install one instead of seeing a blank or unstyled widget.
  std::wstring targetVersion_ = L"111.0.1661.41";
  ComPtr<ICoreWebView2CustomSchemeRegistration> scheme_;
};

// Missing runtime and missing loader answer with these.
bool meansNotInstalled(HRESULT hr) {
  return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ||
         hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND) ||
         hr == HRESULT_FROM_WIN32(ERROR_PRODUCT_UNINSTALLED) ||
         hr == HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
}

}  // namespace

std::string hresultText(HRESULT hr) {
  char hex[16];
  wsprintfA(hex, "0x%08lX", static_cast<unsigned long>(hr));
  return systemMessage(static_cast<unsigned long>(hr)) + " (" + hex + ")";
}

std::string runtimeMissingMessage(const std::string& reason) {
  return "Velmorane needs the Microsoft Edge WebView2 Runtime (" + reason + ")";
}

WebView2Loader::WebView2Loader(const std::filesystem::path& folder) {
  const std::filesystem::path dll = folder / L"WebView2Loader.dll";
  // A full path: never a copy from the current folder or the search path.
  library_.reset(LoadLibraryExW(dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  if (!library_)
    throw RuntimeMissing("WebView2Loader.dll could not be loaded from " + narrow(folder.wstring()) +
                         ": " + systemMessage(GetLastError()));
  create_ = reinterpret_cast<CreateEnvironment>(reinterpret_cast<void*>(
      GetProcAddress(library_.get(), "CreateCoreWebView2EnvironmentWithOptions")));
  version_ = reinterpret_cast<GetVersion>(reinterpret_cast<void*>(
      GetProcAddress(library_.get(), "GetAvailableCoreWebView2BrowserVersionString")));
  if (!create_ || !version_) throw RuntimeMissing("WebView2Loader.dll is damaged or too old");
}

std::wstring WebView2Loader::runtimeVersion() const {
  CoTaskString version;
  const HRESULT hr = version_(nullptr, version.put());
  if (FAILED(hr)) throw RuntimeMissing("the runtime cannot be found: " + hresultText(hr));
  if (!version.get() || !*version.get()) throw RuntimeMissing("the runtime is not installed");
  return version.get();
}

void WebView2Loader::requestEnvironment(const EnvironmentSettings& settings,
                                        EnvironmentDone done) const {
  auto options = ComPtr<ICoreWebView2EnvironmentOptions>::adopt(new EnvironmentOptions(
      settings.additionalBrowserArguments, settings.secureScheme, settings.ownOrigin));
  auto completed = EnvironmentCompleted::make([done = std::move(done)](
                                                  HRESULT hr, ICoreWebView2Environment* env) {
    if (SUCCEEDED(hr) && env) {
      done(ComPtr<ICoreWebView2Environment>::retain(env), {}, false);
    } else if (meansNotInstalled(hr)) {
      done({}, "the runtime is not installed: " + hresultText(hr), true);
    } else {
      done(
          {},
          "the web view environment cannot be created: " + hresultText(FAILED(hr) ? hr : E_POINTER),
          false);
    }
    return S_OK;
  });
  const HRESULT hr =
      create_(nullptr, settings.userDataFolder.c_str(), options.get(), completed.get());
  if (FAILED(hr)) {
    if (meansNotInstalled(hr))
      throw RuntimeMissing("the runtime is not installed: " + hresultText(hr));
    throw std::runtime_error("the web view environment cannot be created: " + hresultText(hr));
  }
}

}  // namespace velmorane::win
