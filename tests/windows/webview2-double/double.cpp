// A stand-in for WebView2Loader.dll and the runtime behind it, driven over
// TCP by a test (see README.md). It renders nothing: it keeps the state the
// program sets, reports it, and raises the events the test asks for, in the
// order the runtime raises them.
#include <winsock2.h>
#include <ws2tcpip.h>
// After winsock2.h, which must come first.
#include <bcrypt.h>
#include <shlwapi.h>
#include <windows.h>

#include <WebView2.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cwctype>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/windows/com_ptr.hpp"

using Json = nlohmann::json;
using velmorane::win::ComPtr;

namespace {

HRESULT unimplemented(const char* method);

#include "webview2_stubs.hpp"

// --- Text -----------------------------------------------------------------------------

std::string utf8(const wchar_t* text) {
  if (!text || !*text) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring wide(const std::string& text) {
  if (text.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

HRESULT copyOut(const std::wstring& text, LPWSTR* out) {
  if (!out) return E_POINTER;
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (!*out) return E_OUTOFMEMORY;
  std::memcpy(*out, text.c_str(), bytes);
  return S_OK;
}

HRESULT flagOut(bool value, BOOL* out) {
  if (!out) return E_POINTER;
  *out = value ? TRUE : FALSE;
  return S_OK;
}

// An interface pointer handed out: the caller owns a reference (none for null).
template <class I>
HRESULT refOut(std::type_identity_t<I>* value, I** out) {
  if (!out) return E_POINTER;
  *out = value;
  if (value) value->AddRef();
  return S_OK;
}

std::string takeString(LPWSTR text) {
  std::string out = utf8(text);
  CoTaskMemFree(text);
  return out;
}

std::string sha256(const std::string& data) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  unsigned char digest[32] = {};
  if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) return {};
  if (BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0) {
    BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())),
                   static_cast<ULONG>(data.size()), 0);
    BCryptFinishHash(hash, digest, sizeof digest, 0);
    BCryptDestroyHash(hash);
  }
  BCryptCloseAlgorithmProvider(algorithm, 0);
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : digest) {
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

std::string base64(const std::string& data) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < data.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, data.size() - i);
    unsigned v = static_cast<unsigned char>(data[i]) << 16;
    if (n > 1) v |= static_cast<unsigned char>(data[i + 1]) << 8;
    if (n > 2) v |= static_cast<unsigned char>(data[i + 2]);
    out += digits[(v >> 18) & 63];
    out += digits[(v >> 12) & 63];
    out += n > 1 ? digits[(v >> 6) & 63] : '=';
    out += n > 2 ? digits[v & 63] : '=';
  }
  return out;
}

// --- The driver's connection and the UI thread ---------------------------------------------

constexpr UINT kCommand = WM_APP + 1;
constexpr UINT kTask = WM_APP + 2;

void runCommand(const Json& command);

class Link {
 public:
  // Connects when VELMORANE_WEBVIEW2_DOUBLE is set; false means "no runtime".
  bool start() {
    if (started_) return socket_ != INVALID_SOCKET;
    started_ = true;
    wchar_t address[128] = {};
    if (!GetEnvironmentVariableW(L"VELMORANE_WEBVIEW2_DOUBLE", address, 128)) return false;
    wchar_t faults[512] = {};
    if (GetEnvironmentVariableW(L"VELMORANE_WEBVIEW2_DOUBLE_FAULTS", faults, 512)) {
      std::string list = utf8(faults) + ",";
      for (std::size_t at = 0, comma; (comma = list.find(',', at)) != std::string::npos;
           at = comma + 1)
        if (comma > at) faults_.insert(list.substr(at, comma - at));
    }
    // A driver that shows the pages in Chromium needs the bodies, and the
    // navigations and scripts wait for it.
    wchar_t relay[8] = {};
    relay_ = GetEnvironmentVariableW(L"VELMORANE_WEBVIEW2_DOUBLE_CHROMIUM", relay, 8) > 0 &&
             relay[0] == L'1';
    wchar_t version[64] = {};
    if (GetEnvironmentVariableW(L"VELMORANE_WEBVIEW2_DOUBLE_VERSION", version, 64))
      version_ = version;

    const std::string hostPort = utf8(address);
    const auto colon = hostPort.rfind(':');
    if (colon == std::string::npos) return false;
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(hostPort.substr(0, colon).c_str(), hostPort.substr(colon + 1).c_str(), &hints,
                    &found) != 0)
      return false;
    SOCKET s = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
    if (s != INVALID_SOCKET &&
        connect(s, found->ai_addr, static_cast<int>(found->ai_addrlen)) != 0) {
      closesocket(s);
      s = INVALID_SOCKET;
    }
    freeaddrinfo(found);
    if (s == INVALID_SOCKET) {
      std::fprintf(stderr, "webview2-double: cannot reach the driver at %s\n", hostPort.c_str());
      return false;
    }
    socket_ = s;

    WNDCLASSW wc{};
    wc.lpfnWndProc = &Link::procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VelmoraneWebView2Double";
    RegisterClassW(&wc);
    window_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              wc.hInstance, nullptr);
    // The reader hands each line to the UI thread, where the program's
    // callbacks must run.
    std::thread([s, window = window_] {
      std::string buffer;
      char chunk[4096];
      for (;;) {
        const int n = recv(s, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        buffer.append(chunk, static_cast<std::size_t>(n));
        for (std::size_t nl; (nl = buffer.find('\n')) != std::string::npos;) {
          auto* line = new std::string(buffer.substr(0, nl));
          buffer.erase(0, nl + 1);
          if (!PostMessageW(window, kCommand, 0, reinterpret_cast<LPARAM>(line))) delete line;
        }
      }
    }).detach();
    return true;
  }

  void send(const Json& report) {
    if (socket_ == INVALID_SOCKET) return;
    const std::string line = report.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
    std::lock_guard lock(mutex_);
    for (std::size_t sent = 0; sent < line.size();) {
      const int n = ::send(socket_, line.data() + sent, static_cast<int>(line.size() - sent), 0);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  }

  // Runs `task` later on the UI thread, as the runtime's completions arrive.
  void post(std::function<void()> task) {
    auto* t = new std::function<void()>(std::move(task));
    if (!PostMessageW(window_, kTask, 0, reinterpret_cast<LPARAM>(t))) delete t;
  }

  bool fault(const std::string& name) const { return faults_.count(name) > 0; }
  const std::wstring& version() const { return version_; }
  bool relay() const { return relay_; }

 private:
  static LRESULT CALLBACK procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kCommand) {
      std::unique_ptr<std::string> line(reinterpret_cast<std::string*>(lp));
      const Json command = Json::parse(*line, nullptr, false);
      if (command.is_object()) runCommand(command);
      return 0;
    }
    if (msg == kTask) {
      std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lp));
      (*task)();
      return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
  }

  bool started_ = false;
  bool relay_ = false;
  SOCKET socket_ = INVALID_SOCKET;
  HWND window_ = nullptr;
  std::mutex mutex_;
  std::set<std::string> faults_;
  std::wstring version_ = L"140.0.3485.54";
};

Link& link() {
  static Link* l = new Link();  // lives as long as the process
  return *l;
}

void report(Json value) { link().send(value); }

// The thread that made the environment: the runtime's objects answer only
// there, and RPC_E_WRONG_THREAD anywhere else.
std::atomic<DWORD> uiThread{0};

HRESULT wrongThread(const char* method) {
  if (uiThread == 0 || GetCurrentThreadId() == uiThread) return S_OK;
  report({{"report", "wrongThread"}, {"method", method}});
  return RPC_E_WRONG_THREAD;
}

HRESULT unimplemented(const char* method) {
  std::fprintf(stderr, "webview2-double: unimplemented %s\n", method);
  report({{"report", "unimplemented"}, {"method", method}});
  return E_NOTIMPL;
}

// --- COM objects ------------------------------------------------------------------------------

// An older runtime lacks the newer interfaces: the faults
// "without-ICoreWebView2_11" and "without-ICoreWebView2ControllerOptions3"
// make the double answer as one does.
bool newerThanClaimedRuntime(REFIID riid);

bool withheld(REFIID riid) {
  if (newerThanClaimedRuntime(riid)) return true;
  return (IsEqualIID(riid, IID_ICoreWebView2_11) && link().fault("without-ICoreWebView2_11")) ||
         (IsEqualIID(riid, IID_ICoreWebView2ControllerOptions3) &&
          link().fault("without-ICoreWebView2ControllerOptions3"));
}

// The build (a version's third part) of the SDK release in which each
// interface the double answers went stable. A release SDK 1.0.B.x ships with
// runtime M.0.B.x, so a runtime of an older build lacks the interface.
struct FirstBuild {
  const IID* iid;
  long build;
};
constexpr FirstBuild kFirstBuilds[] = {
    {&IID_ICoreWebView2_2, 705},
    {&IID_ICoreWebView2_3, 774},
    {&IID_ICoreWebView2_4, 902},
    {&IID_ICoreWebView2_5, 961},
    {&IID_ICoreWebView2_6, 992},
    {&IID_ICoreWebView2_7, 1020},
    {&IID_ICoreWebView2_8, 1072},
    {&IID_ICoreWebView2_9, 1072},
    {&IID_ICoreWebView2_10, 1150},
    {&IID_ICoreWebView2_11, 1185},
    {&IID_ICoreWebView2_12, 1185},
    {&IID_ICoreWebView2_13, 1210},
    {&IID_ICoreWebView2_14, 1245},
    {&IID_ICoreWebView2_15, 1293},
    {&IID_ICoreWebView2_16, 1518},
    {&IID_ICoreWebView2_17, 1661},
    {&IID_ICoreWebView2_18, 1823},
    {&IID_ICoreWebView2_19, 1823},
    {&IID_ICoreWebView2_20, 2210},
    {&IID_ICoreWebView2_21, 2277},
    {&IID_ICoreWebView2_22, 2365},
    {&IID_ICoreWebView2Controller2, 774},
    {&IID_ICoreWebView2Controller3, 774},
    {&IID_ICoreWebView2ControllerOptions, 1210},
    {&IID_ICoreWebView2ControllerOptions2, 1661},
    {&IID_ICoreWebView2ControllerOptions3, 3296},
    {&IID_ICoreWebView2Settings2, 864},
    {&IID_ICoreWebView2Settings3, 864},
    {&IID_ICoreWebView2Settings4, 902},
    {&IID_ICoreWebView2Settings5, 902},
    {&IID_ICoreWebView2Environment2, 705},
    {&IID_ICoreWebView2Environment3, 774},
    {&IID_ICoreWebView2Environment4, 774},
    {&IID_ICoreWebView2Environment5, 992},
    {&IID_ICoreWebView2Environment6, 1020},
    {&IID_ICoreWebView2Environment7, 1054},
    {&IID_ICoreWebView2Environment8, 1108},
    {&IID_ICoreWebView2Environment9, 1185},
    {&IID_ICoreWebView2Environment10, 1210},
};

// The claimed version's build; a version that cannot be read claims every
// interface.
long claimedBuild() {
  const std::wstring& v = link().version();
  std::size_t at = 0;
  for (int dots = 0; dots < 2; ++dots) {
    at = v.find(L'.', at);
    if (at == std::wstring::npos) return LONG_MAX;
    ++at;
  }
  wchar_t* end = nullptr;
  const long build = std::wcstol(v.c_str() + at, &end, 10);
  return end == v.c_str() + at ? LONG_MAX : build;
}

bool newerThanClaimedRuntime(REFIID riid) {
  for (const auto& first : kFirstBuilds)
    if (IsEqualIID(riid, *first.iid)) return claimedBuild() < first.build;
  return false;
}

template <class Stub>
class Object : public Stub {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || (Stub::answers(riid) && !withheld(riid))) {
      *out = static_cast<Stub*>(this);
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

 protected:
  Object() = default;
  virtual ~Object() = default;

 private:
  std::atomic<ULONG> refs_{1};
};

template <class T, class... A>
ComPtr<T> make(A&&... a) {
  return ComPtr<T>::adopt(new T(std::forward<A>(a)...));
}

std::atomic<INT64> nextToken{0};

template <class H>
class Handlers {
 public:
  HRESULT add(H* handler, EventRegistrationToken* token) {
    if (!handler || !token) return E_POINTER;
    token->value = ++nextToken;
    list_.emplace_back(token->value, ComPtr<H>::retain(handler));
    return S_OK;
  }
  HRESULT remove(EventRegistrationToken token) {
    for (auto it = list_.begin(); it != list_.end(); ++it)
      if (it->first == token.value) {
        list_.erase(it);
        break;
      }
    return S_OK;
  }
  template <class... A>
  void raise(A... args) {
    const auto copy = list_;  // a handler may remove itself
    for (const auto& entry : copy) entry.second->Invoke(args...);
  }
  void clear() { list_.clear(); }
  bool empty() const { return list_.empty(); }

 private:
  std::vector<std::pair<INT64, ComPtr<H>>> list_;
};

class Deferral final : public Object<Stub_ICoreWebView2Deferral> {
 public:
  explicit Deferral(std::function<void()> done) : done_(std::move(done)) {}
  HRESULT STDMETHODCALLTYPE Complete() override {
    if (!done_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    auto done = std::move(done_);
    done_ = nullptr;
    done();
    return S_OK;
  }

 private:
  std::function<void()> done_;
};

// Event args that may be deferred: `whenDone` runs once every deferral
// taken during the handlers is complete.
class Deferrable {
 public:
  ComPtr<Deferral> deferral() {
    ++open_;
    return make<Deferral>([this] {
      if (--open_ == 0 && whenDone_) {
        auto f = std::move(whenDone_);
        f();
      }
    });
  }
  HRESULT giveDeferral(ICoreWebView2Deferral** out) {
    if (!out) return E_POINTER;
    return refOut<ICoreWebView2Deferral>(deferral().get(), out);
  }
  void afterHandlers(std::function<void()> f) {
    if (open_ == 0)
      f();
    else
      whenDone_ = std::move(f);
  }

 private:
  int open_ = 0;
  std::function<void()> whenDone_;
};

class Response final : public Object<Stub_ICoreWebView2WebResourceResponse> {
 public:
  Response(IStream* content, int status, std::wstring reason, std::wstring headers)
      : content_(ComPtr<IStream>::retain(content)),
        status_(status),
        reason_(std::move(reason)),
        headers_(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE get_Content(IStream** out) override {
    return refOut(content_.get(), out);
  }
  HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override {
    content_ = ComPtr<IStream>::retain(content);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* out) override {
    if (!out) return E_POINTER;
    *out = status_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_StatusCode(int status) override {
    status_ = status;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* out) override { return copyOut(reason_, out); }
  HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reason) override {
    reason_ = reason ? reason : L"";
    return S_OK;
  }

  // What the driver is told of it.
  Json describe() const {
    Json headers = Json::object();
    const std::string all = utf8(headers_.c_str());
    for (std::size_t at = 0; at < all.size();) {
      std::size_t end = all.find("\r\n", at);
      if (end == std::string::npos) end = all.size();
      const std::string line = all.substr(at, end - at);
      const auto colon = line.find(':');
      if (colon != std::string::npos) {
        std::size_t v = colon + 1;
        while (v < line.size() && line[v] == ' ') ++v;
        headers[line.substr(0, colon)] = line.substr(v);
      }
      at = end + 2;
    }
    std::string body;
    if (content_) {
      LARGE_INTEGER zero{};
      content_->Seek(zero, STREAM_SEEK_SET, nullptr);
      char chunk[8192];
      ULONG n = 0;
      while (SUCCEEDED(content_->Read(chunk, sizeof chunk, &n)) && n > 0) body.append(chunk, n);
    }
    Json out = {{"status", status_},
                {"reason", utf8(reason_.c_str())},
                {"headers", headers},
                {"length", body.size()},
                {"sha256", sha256(body)}};
    if (link().relay()) out["body"] = base64(body);
    return out;
  }

 private:
  ComPtr<IStream> content_;
  int status_;
  std::wstring reason_;
  std::wstring headers_;
};

class Request final : public Object<Stub_ICoreWebView2WebResourceRequest> {
 public:
  explicit Request(std::wstring uri) : uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return copyOut(uri_, out); }
  HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR uri) override {
    uri_ = uri ? uri : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* out) override { return copyOut(L"GET", out); }
  HRESULT STDMETHODCALLTYPE get_Content(IStream** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return S_OK;
  }

 private:
  std::wstring uri_;
};

class ResourceRequestedArgs final : public Object<Stub_ICoreWebView2WebResourceRequestedEventArgs>,
                                    public Deferrable {
 public:
  ResourceRequestedArgs(std::wstring uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context)
      : request_(make<Request>(std::move(uri))), context_(context) {}
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** out) override {
    return refOut(request_.get(), out);
  }
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** out) override {
    return refOut(response_.get(), out);
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
    response_ = ComPtr<ICoreWebView2WebResourceResponse>::retain(response);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** out) override {
    return giveDeferral(out);
  }
  HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* out) override {
    if (!out) return E_POINTER;
    *out = context_;
    return S_OK;
  }
  ICoreWebView2WebResourceResponse* response() const { return response_.get(); }

 private:
  ComPtr<Request> request_;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_;
  ComPtr<ICoreWebView2WebResourceResponse> response_;
};

class NavigationStartingArgs final : public Object<Stub_ICoreWebView2NavigationStartingEventArgs> {
 public:
  NavigationStartingArgs(std::wstring uri, bool user, UINT64 id)
      : uri_(std::move(uri)), user_(user), id_(id) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return copyOut(uri_, out); }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* out) override { return give(out, user_); }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* out) override { return give(out, false); }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* out) override { return give(out, cancel_); }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    cancel_ = cancel != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* out) override {
    if (!out) return E_POINTER;
    *out = id_;
    return S_OK;
  }
  bool cancelled() const { return cancel_; }

 private:
  static HRESULT give(BOOL* out, bool value) { return flagOut(value, out); }
  std::wstring uri_;
  bool user_;
  UINT64 id_;
  bool cancel_ = false;
};

class ContentLoadingArgs final : public Object<Stub_ICoreWebView2ContentLoadingEventArgs> {
 public:
  ContentLoadingArgs(bool error, UINT64 id) : error_(error), id_(id) {}
  HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* out) override { return flagOut(error_, out); }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* out) override {
    if (!out) return E_POINTER;
    *out = id_;
    return S_OK;
  }

 private:
  bool error_;
  UINT64 id_;
};

class SourceChangedArgs final : public Object<Stub_ICoreWebView2SourceChangedEventArgs> {
 public:
  explicit SourceChangedArgs(bool newDocument) : newDocument_(newDocument) {}
  HRESULT STDMETHODCALLTYPE get_IsNewDocument(BOOL* out) override {
    return flagOut(newDocument_, out);
  }

 private:
  bool newDocument_;
};

class DOMContentLoadedArgs final : public Object<Stub_ICoreWebView2DOMContentLoadedEventArgs> {
 public:
  explicit DOMContentLoadedArgs(UINT64 id) : id_(id) {}
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* out) override {
    if (!out) return E_POINTER;
    *out = id_;
    return S_OK;
  }

 private:
  UINT64 id_;
};

class NavigationCompletedArgs final
    : public Object<Stub_ICoreWebView2NavigationCompletedEventArgs> {
 public:
  NavigationCompletedArgs(
      bool success, UINT64 id,
      COREWEBVIEW2_WEB_ERROR_STATUS failure = COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED)
      : success_(success), id_(id), failure_(failure) {}
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* out) override { return flagOut(success_, out); }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* out) override {
    if (!out) return E_POINTER;
    *out = success_ ? COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN : failure_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* out) override {
    if (!out) return E_POINTER;
    *out = id_;
    return S_OK;
  }

 private:
  bool success_;
  UINT64 id_;
  COREWEBVIEW2_WEB_ERROR_STATUS failure_;
};

class NewWindowArgs final : public Object<Stub_ICoreWebView2NewWindowRequestedEventArgs>,
                            public Deferrable {
 public:
  explicit NewWindowArgs(std::wstring uri) : uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return copyOut(uri_, out); }
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* window) override {
    newWindow_ = ComPtr<ICoreWebView2>::retain(window);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** out) override {
    return refOut(newWindow_.get(), out);
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    handled_ = handled != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* out) override { return flagOut(handled_, out); }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* out) override {
    if (!out) return E_POINTER;
    *out = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** out) override {
    return giveDeferral(out);
  }
  bool handled() const { return handled_; }

 private:
  std::wstring uri_;
  ComPtr<ICoreWebView2> newWindow_;
  bool handled_ = false;
};

class MessageArgs final : public Object<Stub_ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  MessageArgs(std::wstring source, std::wstring message)
      : source_(std::move(source)), message_(std::move(message)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override { return copyOut(source_, out); }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* out) override {
    return copyOut(wide(Json(utf8(message_.c_str())).dump()), out);
  }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* out) override {
    return copyOut(message_, out);
  }

 private:
  std::wstring source_;
  std::wstring message_;
};

class ProcessFailedArgs final : public Object<Stub_ICoreWebView2ProcessFailedEventArgs> {
 public:
  explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind) : kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* out) override {
    if (!out) return E_POINTER;
    *out = kind_;
    return S_OK;
  }

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

// --- Context menus ------------------------------------------------------------------------------

class MenuItem final : public Object<Stub_ICoreWebView2ContextMenuItem> {
 public:
  MenuItem(std::wstring name, INT32 id) : name_(std::move(name)), id_(id) {}
  HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* out) override { return copyOut(name_, out); }
  HRESULT STDMETHODCALLTYPE get_Label(LPWSTR* out) override { return copyOut(name_, out); }
  HRESULT STDMETHODCALLTYPE get_CommandId(INT32* out) override {
    if (!out) return E_POINTER;
    *out = id_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND* out) override {
    if (!out) return E_POINTER;
    *out = separator() ? COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SEPARATOR
                       : COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_COMMAND;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsEnabled(BOOL* out) override {
    if (!out) return E_POINTER;
    *out = TRUE;
    return S_OK;
  }
  bool separator() const { return name_ == L"separator"; }
  const std::wstring& name() const { return name_; }

 private:
  std::wstring name_;
  INT32 id_;
};

class MenuItems final : public Object<Stub_ICoreWebView2ContextMenuItemCollection> {
 public:
  std::vector<ComPtr<ICoreWebView2ContextMenuItem>> items;
  HRESULT STDMETHODCALLTYPE get_Count(UINT32* out) override {
    if (!out) return E_POINTER;
    *out = static_cast<UINT32>(items.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 i, ICoreWebView2ContextMenuItem** out) override {
    if (!out) return E_POINTER;
    if (i >= items.size()) return E_INVALIDARG;
    *out = items[i].get();
    (*out)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveValueAtIndex(UINT32 i) override {
    if (i >= items.size()) return E_INVALIDARG;
    items.erase(items.begin() + i);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InsertValueAtIndex(UINT32 i,
                                               ICoreWebView2ContextMenuItem* item) override {
    if (!item) return E_POINTER;
    if (i > items.size()) return E_INVALIDARG;
    items.insert(items.begin() + i, ComPtr<ICoreWebView2ContextMenuItem>::retain(item));
    return S_OK;
  }
};

class MenuTarget final : public Object<Stub_ICoreWebView2ContextMenuTarget> {
 public:
  MenuTarget(COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND kind, bool editable, std::wstring selection,
             std::wstring page)
      : kind_(kind),
        editable_(editable),
        selection_(std::move(selection)),
        page_(std::move(page)) {}
  HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND* out) override {
    if (!out) return E_POINTER;
    *out = kind_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsEditable(BOOL* out) override { return flagOut(editable_, out); }
  HRESULT STDMETHODCALLTYPE get_IsRequestedForMainFrame(BOOL* out) override {
    return flagOut(true, out);
  }
  HRESULT STDMETHODCALLTYPE get_PageUri(LPWSTR* out) override { return copyOut(page_, out); }
  HRESULT STDMETHODCALLTYPE get_FrameUri(LPWSTR* out) override { return copyOut(page_, out); }
  HRESULT STDMETHODCALLTYPE get_HasLinkUri(BOOL* out) override { return flagOut(false, out); }
  HRESULT STDMETHODCALLTYPE get_HasLinkText(BOOL* out) override { return flagOut(false, out); }
  HRESULT STDMETHODCALLTYPE get_HasSourceUri(BOOL* out) override { return flagOut(false, out); }
  HRESULT STDMETHODCALLTYPE get_HasSelection(BOOL* out) override {
    return flagOut(!selection_.empty(), out);
  }
  HRESULT STDMETHODCALLTYPE get_SelectionText(LPWSTR* out) override {
    return copyOut(selection_, out);
  }

 private:
  COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND kind_;
  bool editable_;
  std::wstring selection_, page_;
};

class ContextMenuArgs final : public Object<Stub_ICoreWebView2ContextMenuRequestedEventArgs>,
                              public Deferrable {
 public:
  ContextMenuArgs(ComPtr<MenuTarget> target, ComPtr<MenuItems> items)
      : target_(std::move(target)), items_(std::move(items)) {}
  HRESULT STDMETHODCALLTYPE get_MenuItems(ICoreWebView2ContextMenuItemCollection** out) override {
    return refOut(items_.get(), out);
  }
  HRESULT STDMETHODCALLTYPE get_ContextMenuTarget(ICoreWebView2ContextMenuTarget** out) override {
    return refOut(target_.get(), out);
  }
  HRESULT STDMETHODCALLTYPE get_Location(POINT* out) override {
    if (!out) return E_POINTER;
    *out = POINT{10, 10};
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_SelectedCommandId(INT32 id) override {
    selected_ = id;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_SelectedCommandId(INT32* out) override {
    if (!out) return E_POINTER;
    *out = selected_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    handled_ = handled != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* out) override { return flagOut(handled_, out); }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** out) override {
    return giveDeferral(out);
  }
  bool handled() const { return handled_; }
  INT32 selected() const { return selected_; }
  MenuItems& items() { return *items_.get(); }

 private:
  ComPtr<MenuTarget> target_;
  ComPtr<MenuItems> items_;
  INT32 selected_ = -1;
  bool handled_ = false;
};

// --- Settings -------------------------------------------------------------------------------

class Settings final : public Object<Stub_ICoreWebView2Settings5> {
 public:
  explicit Settings(int view) : view_(view) {}

#define VELMORANE_FLAG(Name, field, reported)                 \
  HRESULT STDMETHODCALLTYPE get_##Name(BOOL* out) override {  \
    if (!out) return E_POINTER;                               \
    *out = field ? TRUE : FALSE;                              \
    return S_OK;                                              \
  }                                                           \
  HRESULT STDMETHODCALLTYPE put_##Name(BOOL value) override { \
    field = value != FALSE;                                   \
    if (reported) changed();                                  \
    return S_OK;                                              \
  }
  VELMORANE_FLAG(IsScriptEnabled, script_, false)
  VELMORANE_FLAG(IsWebMessageEnabled, webMessage_, false)
  VELMORANE_FLAG(AreDefaultScriptDialogsEnabled, dialogs_, false)
  VELMORANE_FLAG(IsStatusBarEnabled, statusBar_, true)
  VELMORANE_FLAG(AreDevToolsEnabled, devTools_, true)
  VELMORANE_FLAG(AreDefaultContextMenusEnabled, contextMenus_, true)
  VELMORANE_FLAG(AreHostObjectsAllowed, hostObjects_, false)
  VELMORANE_FLAG(IsZoomControlEnabled, zoom_, true)
  VELMORANE_FLAG(IsBuiltInErrorPageEnabled, errorPage_, false)
  VELMORANE_FLAG(AreBrowserAcceleratorKeysEnabled, acceleratorKeys_, true)
  VELMORANE_FLAG(IsPasswordAutosaveEnabled, passwordAutosave_, false)
  VELMORANE_FLAG(IsGeneralAutofillEnabled, autofill_, false)
  VELMORANE_FLAG(IsPinchZoomEnabled, pinchZoom_, false)
#undef VELMORANE_FLAG

  bool contextMenus() const { return contextMenus_; }
  bool webMessages() const { return webMessage_; }

 private:
  void changed() {
    report({{"report", "settings"},
            {"view", view_},
            {"devTools", devTools_},
            {"contextMenus", contextMenus_},
            {"zoom", zoom_},
            {"statusBar", statusBar_},
            {"acceleratorKeys", acceleratorKeys_}});
  }

  int view_;
  // The runtime's defaults.
  bool script_ = true, webMessage_ = true, dialogs_ = true, statusBar_ = true, devTools_ = true,
       contextMenus_ = true, hostObjects_ = true, zoom_ = true, errorPage_ = true,
       acceleratorKeys_ = true, passwordAutosave_ = false, autofill_ = true, pinchZoom_ = true;
};

// --- The web view ---------------------------------------------------------------------------

const char* contextName(COREWEBVIEW2_WEB_RESOURCE_CONTEXT c) {
  switch (c) {
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL:
      return "all";
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT:
      return "document";
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_STYLESHEET:
      return "stylesheet";
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE:
      return "image";
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT:
      return "script";
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH:
      return "fetch";
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FONT:
      return "font";
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_MEDIA:
      return "media";
    default:
      return "other";
  }
}

// The address a request carries: no fragment, and an empty path written "/"
// (hostnames are not turned into punycode here).
std::wstring requested(std::wstring uri) {
  if (const auto hash = uri.find(L'#'); hash != std::wstring::npos) uri.erase(hash);
  if (const auto scheme = uri.find(L"://"); scheme != std::wstring::npos) {
    const auto path = uri.find_first_of(L"/?", scheme + 3);
    if (path == std::wstring::npos)
      uri += L'/';
    else if (uri[path] == L'?')
      uri.insert(path, 1, L'/');
  }
  return uri;
}

// Custom schemes the environment registered, lower case.
std::set<std::wstring> registeredSchemes;

// The runtime raises WebResourceRequested for file, http and https, and for
// registered custom schemes only.
bool raisedForScheme(const std::wstring& uri) {
  const auto colon = uri.find(L':');
  if (colon == std::wstring::npos) return false;
  std::wstring scheme = uri.substr(0, colon);
  for (auto& c : scheme) c = static_cast<wchar_t>(std::towlower(c));
  return scheme == L"file" || scheme == L"http" || scheme == L"https" ||
         registeredSchemes.count(scheme) > 0;
}

// As the runtime matches a filter against a request's address: `*` any run
// of characters, `?` exactly one, `\*` and `\?` themselves, over the whole.
bool filterMatches(const std::wstring& pattern, const std::wstring& uri) {
  enum class Kind { literal, one, any };
  std::vector<std::pair<Kind, wchar_t>> pieces;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const wchar_t c = pattern[i];
    if (c == L'\\' && i + 1 < pattern.size() && (pattern[i + 1] == L'*' || pattern[i + 1] == L'?'))
      pieces.emplace_back(Kind::literal, pattern[++i]);
    else if (c == L'*')
      pieces.emplace_back(Kind::any, c);
    else if (c == L'?')
      pieces.emplace_back(Kind::one, c);
    else
      pieces.emplace_back(Kind::literal, c);
  }
  if (pieces.empty()) return false;  // an empty filter matches nothing
  std::size_t p = 0, t = 0, star = std::string::npos, mark = 0;
  while (t < uri.size()) {
    if (p < pieces.size() && pieces[p].first == Kind::any) {
      star = p++;
      mark = t;
    } else if (p < pieces.size() && (pieces[p].first == Kind::one || pieces[p].second == uri[t])) {
      ++p;
      ++t;
    } else if (star != std::string::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pieces.size() && pieces[p].first == Kind::any) ++p;
  return p == pieces.size();
}

class Environment;
class WebView;
std::map<int, WebView*> views;  // live web views by number

// Scripts the relay evaluates in Chromium, whose completions wait for its
// result, by the number given in their `script` report.
int relayedScriptSerial = 0;
std::map<int, ComPtr<ICoreWebView2ExecuteScriptCompletedHandler>> relayedScripts;

class WebView final : public Object<Stub_ICoreWebView2_22> {
 public:
  WebView(int view, Environment* environment)
      : view_(view), environment_(environment), settings_(make<Settings>(view)) {
    views[view_] = this;
  }
  ~WebView() override { views.erase(view_); }
  int number() const { return view_; }
  // As the runtime's Close: every handler is released, and later calls fail.
  void closed() {
    closed_ = true;
    views.erase(view_);
    starting_.clear();
    frameStarting_.clear();
    contentLoading_.clear();
    completed_.clear();
    frameCompleted_.clear();
    resource_.clear();
    newWindow_.clear();
    message_.clear();
    failed_.clear();
    closeRequested_.clear();
    sourceChanged_.clear();
    historyChanged_.clear();
    titleChanged_.clear();
    contextMenu_.clear();
    domLoaded_.clear();
    loading_.clear();
    heldScripts_.clear();  // a closed view completes nothing
    answered();
  }

  // The document the view has loaded, as get_Source answers.
  std::wstring document() const { return source_.empty() ? L"about:blank" : source_; }
  bool webMessages() const { return settings_->webMessages(); }
  bool unresponsive() const { return unresponsiveTimer_ != 0; }

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** out) override {
    return refOut(settings_.get(), out);
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override {
    return copyOut(source_.empty() ? L"about:blank" : source_, out);
  }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    if (HRESULT hr = wrongThread("ICoreWebView2::Navigate"); FAILED(hr)) return hr;
    if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    if (!uri) return E_INVALIDARG;
    navigate(uri, false);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reload() override {
    if (HRESULT hr = wrongThread("ICoreWebView2::Reload"); FAILED(hr)) return hr;
    if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    if (!source_.empty()) navigate(source_, false);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Stop() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* out) override {
    if (!out) return E_POINTER;
    *out = GetCurrentProcessId();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
    if (HRESULT hr = wrongThread("ICoreWebView2::AddScriptToExecuteOnDocumentCreated"); FAILED(hr))
      return hr;
    if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    if (!script) return E_INVALIDARG;
    const std::wstring id = std::to_wstring(++scriptSerial_);
    scripts_.emplace_back(id, script);
    auto h =
        ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::retain(handler);
    link().post([h, id] {
      if (h) h->Invoke(S_OK, id.c_str());
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) override {
    for (auto it = scripts_.begin(); it != scripts_.end(); ++it)
      if (id && it->first == id) {
        scripts_.erase(it);
        break;
      }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) override {
    if (HRESULT hr = wrongThread("ICoreWebView2::ExecuteScript"); FAILED(hr)) return hr;
    if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    if (!script) return E_INVALIDARG;
    auto h = ComPtr<ICoreWebView2ExecuteScriptCompletedHandler>::retain(handler);
    if (link().relay()) {
      // Chromium runs it, and its result completes the call.
      const int id = ++relayedScriptSerial;
      relayedScripts[id] = h;
      auto relay = [view = view_, id, text = utf8(script)] {
        report({{"report", "script"},
                {"view", view},
                {"when", "execute"},
                {"text", text},
                {"id", id}});
      };
      if (unresponsive())
        heldScripts_.push_back(relay);
      else
        relay();
      return S_OK;
    }
    report({{"report", "script"}, {"view", view_}, {"when", "execute"}, {"text", utf8(script)}});
    auto complete = [h] {
      if (h) h->Invoke(S_OK, L"null");
    };
    // A hung page runs nothing until it answers again.
    if (unresponsive())
      heldScripts_.push_back(complete);
    else
      link().post(complete);
    return S_OK;
  }
  // Messages to the page: the relay dispatches them there.
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
    if (HRESULT hr = wrongThread("ICoreWebView2::PostWebMessageAsJson"); FAILED(hr)) return hr;
    if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    if (!json || Json::parse(utf8(json), nullptr, false).is_discarded()) return E_INVALIDARG;
    report({{"report", "message"}, {"view", view_}, {"json", utf8(json)}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override {
    if (HRESULT hr = wrongThread("ICoreWebView2::PostWebMessageAsString"); FAILED(hr)) return hr;
    if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    if (!text) return E_INVALIDARG;
    report({{"report", "message"}, {"view", view_}, {"json", Json(utf8(text)).dump()}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
    if (HRESULT hr = wrongThread("ICoreWebView2::AddWebResourceRequestedFilter"); FAILED(hr))
      return hr;
    if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    if (!uri) return E_INVALIDARG;
    filters_.emplace_back(uri, context);
    report({{"report", "filter"},
            {"view", view_},
            {"uri", utf8(uri)},
            {"context", contextName(context)}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) override {
    if (HRESULT hr =
            wrongThread("ICoreWebView2_22::AddWebResourceRequestedFilterWithRequestSourceKinds");
        FAILED(hr))
      return hr;
    if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    if (!uri) return E_INVALIDARG;
    // Every request here comes from the top-level document.
    if (kinds & COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT)
      filters_.emplace_back(uri, context);
    report({{"report", "filter"},
            {"view", view_},
            {"uri", utf8(uri)},
            {"context", contextName(context)},
            {"sourceKinds", kinds == COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL
                                ? Json("all")
                                : Json(static_cast<unsigned>(kinds))}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS) override {
    return RemoveWebResourceRequestedFilter(uri, context);
  }
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(
      LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
    for (auto it = filters_.begin(); it != filters_.end(); ++it)
      if (uri && it->first == uri && it->second == context) {
        filters_.erase(it);
        return S_OK;
      }
    return E_INVALIDARG;
  }

#define VELMORANE_EVENT(Name, Handler, list)                                             \
  HRESULT STDMETHODCALLTYPE add_##Name(Handler* h, EventRegistrationToken* t) override { \
    if (HRESULT hr = wrongThread("ICoreWebView2::add_" #Name); FAILED(hr)) return hr;    \
    if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);                         \
    return list.add(h, t);                                                               \
  }                                                                                      \
  HRESULT STDMETHODCALLTYPE remove_##Name(EventRegistrationToken t) override {           \
    return list.remove(t);                                                               \
  }
  VELMORANE_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler, starting_)
  VELMORANE_EVENT(FrameNavigationStarting, ICoreWebView2NavigationStartingEventHandler,
                  frameStarting_)
  VELMORANE_EVENT(ContentLoading, ICoreWebView2ContentLoadingEventHandler, contentLoading_)
  VELMORANE_EVENT(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler, completed_)
  VELMORANE_EVENT(FrameNavigationCompleted, ICoreWebView2NavigationCompletedEventHandler,
                  frameCompleted_)
  VELMORANE_EVENT(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler, resource_)
  VELMORANE_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler, newWindow_)
  VELMORANE_EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler, message_)
  VELMORANE_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler, failed_)
  VELMORANE_EVENT(WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler,
                  closeRequested_)
  VELMORANE_EVENT(SourceChanged, ICoreWebView2SourceChangedEventHandler, sourceChanged_)
  VELMORANE_EVENT(HistoryChanged, ICoreWebView2HistoryChangedEventHandler, historyChanged_)
  VELMORANE_EVENT(DocumentTitleChanged, ICoreWebView2DocumentTitleChangedEventHandler,
                  titleChanged_)
  VELMORANE_EVENT(ContextMenuRequested, ICoreWebView2ContextMenuRequestedEventHandler, contextMenu_)
  HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(ICoreWebView2DOMContentLoadedEventHandler* h,
                                                 EventRegistrationToken* t) override {
    if (HRESULT hr = wrongThread("ICoreWebView2_2::add_DOMContentLoaded"); FAILED(hr)) return hr;
    if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    return domLoaded_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(EventRegistrationToken t) override {
    return domLoaded_.remove(t);
  }
#undef VELMORANE_EVENT

  // A navigation as the runtime makes it, begun later as Navigate returns first.
  void navigate(std::wstring uri, bool user) {
    auto self = ComPtr<WebView>::retain(this);
    link().post([self, uri, user] { self->runNavigation(uri, user); });
  }

  // A request through the handlers; `done` gets the response's status.
  void request(const std::wstring& asked, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
               std::function<void(int)> done) {
    const std::wstring uri = requested(asked);
    bool filtered = false;
    for (const auto& [pattern, c] : filters_)
      if (raisedForScheme(uri) && filterMatches(pattern, uri) &&
          (c == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL || c == context))
        filtered = true;
    auto args = make<ResourceRequestedArgs>(uri, context);
    if (filtered) resource_.raise(static_cast<ICoreWebView2*>(this), args.get());
    auto self = ComPtr<WebView>::retain(this);
    args->afterHandlers([self, args, uri, done] {
      Json answer;
      if (auto* r = args->response()) {
        answer = static_cast<Response*>(r)->describe();
      } else {
        // No handler answered: the runtime would go to the network.
        answer = {{"status", 0},
                  {"reason", "not handled"},
                  {"headers", Json::object()},
                  {"length", 0},
                  {"sha256", ""}};
      }
      answer["report"] = "response";
      answer["view"] = self->view_;
      answer["uri"] = utf8(uri.c_str());
      const int status = answer["status"].get<int>();
      report(answer);
      done(status);
    });
  }

  void post(const std::wstring& source, const std::wstring& message) {
    auto args = make<MessageArgs>(source, message);
    message_.raise(static_cast<ICoreWebView2*>(this), args.get());
  }

  void newWindow(const std::wstring& uri) {
    auto args = make<NewWindowArgs>(uri);
    newWindow_.raise(static_cast<ICoreWebView2*>(this), args.get());
    auto self = ComPtr<WebView>::retain(this);
    args->afterHandlers([self, args, uri] {
      report({{"report", "newWindow"},
              {"view", self->view_},
              {"uri", utf8(uri.c_str())},
              {"handled", args->handled()}});
    });
  }

  // A right click on `target`; the runtime raises nothing while the
  // settings turn its menus off.
  void contextMenu(const std::string& target, std::vector<std::wstring> names) {
    const bool editable = target == "editable";
    const bool selected = target == "selection" || target == "editable-selection";
    auto items = make<MenuItems>();
    INT32 id = 0;
    for (auto& name : names) {
      auto item = make<MenuItem>(std::move(name), ++id);
      items->items.push_back(ComPtr<ICoreWebView2ContextMenuItem>::retain(item.get()));
    }
    auto args = make<ContextMenuArgs>(
        make<MenuTarget>(selected && !editable ? COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_SELECTED_TEXT
                                               : COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_PAGE,
                         editable || target == "editable-selection", selected ? L"text" : L"",
                         source_),
        items);
    const bool raised = settings_->contextMenus();
    if (raised) contextMenu_.raise(static_cast<ICoreWebView2*>(this), args.get());
    auto self = ComPtr<WebView>::retain(this);
    args->afterHandlers([self, args, raised] {
      Json left = Json::array();
      if (raised && !args->handled())
        for (const auto& item : args->items().items)
          left.push_back(takeString([&] {
            LPWSTR name = nullptr;
            item->get_Name(&name);
            return name;
          }()));
      report({{"report", "contextMenu"},
              {"view", self->view_},
              {"raised", raised},
              {"handled", args->handled()},
              {"shown", !left.empty()},
              {"items", left}});
    });
  }

  void fail(COREWEBVIEW2_PROCESS_FAILED_KIND kind, UINT every) {
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) answered();
    raiseFailed(kind, 1);
    // As the runtime: raised again every few seconds until the page answers.
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE && !closed_ &&
        !unresponsive()) {
      repeats_ = 1;
      unresponsiveTimer_ = SetTimer(nullptr, 0, every, &WebView::stillUnresponsive);
      if (unresponsiveTimer_) unresponsiveViews()[unresponsiveTimer_] = view_;
    }
  }

  // The page answers again: no more repeats, and its held scripts run.
  void answered() {
    if (unresponsiveTimer_) {
      KillTimer(nullptr, unresponsiveTimer_);
      unresponsiveViews().erase(unresponsiveTimer_);
      unresponsiveTimer_ = 0;
    }
    for (auto& complete : heldScripts_) link().post(std::move(complete));
    heldScripts_.clear();
  }

 private:
  static std::map<UINT_PTR, int>& unresponsiveViews() {
    static auto* timers = new std::map<UINT_PTR, int>();  // lives as long as the process
    return *timers;
  }
  static void CALLBACK stillUnresponsive(HWND, UINT, UINT_PTR timer, DWORD) {
    try {
      const auto found = unresponsiveViews().find(timer);
      const auto view =
          found == unresponsiveViews().end() ? views.end() : views.find(found->second);
      if (view == views.end()) {
        KillTimer(nullptr, timer);
        return;
      }
      auto self = ComPtr<WebView>::retain(view->second);
      self->raiseFailed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE,
                        ++self->repeats_);
    } catch (...) {
      // Nothing may leave a timer callback.
    }
  }
  void raiseFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind, int repeat) {
    auto args = make<ProcessFailedArgs>(kind);
    report({{"report", "processFailed"},
            {"view", view_},
            {"kind", kindName(kind)},
            {"repeat", repeat}});
    failed_.raise(static_cast<ICoreWebView2*>(this), args.get());
  }
  static const char* kindName(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    switch (kind) {
      case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
        return "render-exited";
      case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
        return "render-unresponsive";
      case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
        return "browser-exited";
      case COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED:
        return "gpu-exited";
      default:
        return "other";
    }
  }
  void reportEvent(const char* name, UINT64 id) {
    report({{"report", "event"}, {"view", view_}, {"name", name}, {"navigationId", id}});
  }

  void runNavigation(const std::wstring& uri, bool user) {
    if (closed_) return;
    const UINT64 id = ++navigationSerial_;
    auto args = make<NavigationStartingArgs>(uri, user, id);
    reportEvent("NavigationStarting", id);
    starting_.raise(static_cast<ICoreWebView2*>(this), args.get());
    const bool cancelled = args->cancelled();
    report({{"report", "navigate"},
            {"view", view_},
            {"uri", utf8(uri.c_str())},
            {"cancelled", cancelled}});
    if (cancelled) {
      // The runtime completes a cancelled navigation too, unsuccessfully.
      auto completed = make<NavigationCompletedArgs>(
          false, id, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
      reportEvent("NavigationCompleted", id);
      completed_.raise(static_cast<ICoreWebView2*>(this), completed.get());
      return;
    }
    auto self = ComPtr<WebView>::retain(this);
    request(uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT, [self, uri, id](int status) {
      if (self->closed_) return;
      auto* sender = static_cast<ICoreWebView2*>(self.get());
      // The runtime's order: SourceChanged (not for a reload, whose address
      // stays), ContentLoading, HistoryChanged (a reload adds no entry),
      // the page's scripts, DOMContentLoaded, NavigationCompleted.
      const bool moved = self->source_ != uri;
      self->source_ = uri;
      if (moved) {
        auto changed = make<SourceChangedArgs>(true);
        self->reportEvent("SourceChanged", id);
        self->sourceChanged_.raise(sender, changed.get());
      }
      auto loading = make<ContentLoadingArgs>(status >= 400 || status == 0, id);
      self->reportEvent("ContentLoading", id);
      self->contentLoading_.raise(sender, loading.get());
      if (moved) {
        self->reportEvent("HistoryChanged", id);
        self->historyChanged_.raise(sender, nullptr);
      }
      for (const auto& script : self->scripts_)
        report({{"report", "script"},
                {"view", self->view_},
                {"when", "document-created"},
                {"text", utf8(script.second.c_str())}});
      auto complete = [self, id, status](bool shown) {
        if (self->closed_) return;
        auto* view = static_cast<ICoreWebView2*>(self.get());
        if (shown) {
          auto loaded = make<DOMContentLoadedArgs>(id);
          self->reportEvent("DOMContentLoaded", id);
          self->domLoaded_.raise(view, loaded.get());
        }
        auto completed = make<NavigationCompletedArgs>(
            shown && status >= 200 && status < 400 && !link().fault("navigation-fails"), id);
        self->reportEvent("NavigationCompleted", id);
        self->completed_.raise(view, completed.get());
      };
      if (!link().relay()) return complete(true);
      // The rest once Chromium has loaded the page ({"do":"loaded"}).
      self->loading_[id] = complete;
      report({{"report", "load"},
              {"view", self->view_},
              {"uri", utf8(uri.c_str())},
              {"navigation", id}});
    });
  }

 public:
  void loaded(UINT64 id, bool ok) {
    const auto it = loading_.find(id);
    if (it == loading_.end()) return;
    auto complete = std::move(it->second);
    loading_.erase(it);
    complete(ok);
  }

 private:
  int view_;
  Environment* environment_;
  ComPtr<Settings> settings_;
  bool closed_ = false;
  std::wstring source_;
  UINT64 navigationSerial_ = 0;
  std::map<UINT64, std::function<void(bool)>> loading_;
  int scriptSerial_ = 0;
  std::vector<std::pair<std::wstring, std::wstring>> scripts_;
  std::vector<std::pair<std::wstring, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>> filters_;
  Handlers<ICoreWebView2NavigationStartingEventHandler> starting_, frameStarting_;
  Handlers<ICoreWebView2ContentLoadingEventHandler> contentLoading_;
  Handlers<ICoreWebView2NavigationCompletedEventHandler> completed_, frameCompleted_;
  Handlers<ICoreWebView2WebResourceRequestedEventHandler> resource_;
  Handlers<ICoreWebView2NewWindowRequestedEventHandler> newWindow_;
  Handlers<ICoreWebView2WebMessageReceivedEventHandler> message_;
  Handlers<ICoreWebView2ProcessFailedEventHandler> failed_;
  Handlers<ICoreWebView2WindowCloseRequestedEventHandler> closeRequested_;
  Handlers<ICoreWebView2SourceChangedEventHandler> sourceChanged_;
  Handlers<ICoreWebView2HistoryChangedEventHandler> historyChanged_;
  Handlers<ICoreWebView2DocumentTitleChangedEventHandler> titleChanged_;
  Handlers<ICoreWebView2ContextMenuRequestedEventHandler> contextMenu_;
  Handlers<ICoreWebView2DOMContentLoadedEventHandler> domLoaded_;
  UINT_PTR unresponsiveTimer_ = 0;
  int repeats_ = 0;
  std::vector<std::function<void()>> heldScripts_;
};

// --- Controller and its options ------------------------------------------------------------------

class ControllerOptions final : public Object<Stub_ICoreWebView2ControllerOptions3> {
 public:
  HRESULT STDMETHODCALLTYPE get_ProfileName(LPWSTR* out) override { return copyOut(profile_, out); }
  HRESULT STDMETHODCALLTYPE put_ProfileName(LPCWSTR value) override {
    profile_ = value ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsInPrivateModeEnabled(BOOL* out) override {
    if (!out) return E_POINTER;
    *out = inPrivate_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsInPrivateModeEnabled(BOOL value) override {
    inPrivate_ = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ScriptLocale(LPWSTR* out) override { return copyOut(locale_, out); }
  HRESULT STDMETHODCALLTYPE put_ScriptLocale(LPCWSTR value) override {
    locale_ = value ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* out) override {
    if (!out) return E_POINTER;
    *out = background_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR value) override {
    background_ = value;
    backgroundSet_ = true;
    return S_OK;
  }
  bool backgroundSet() const { return backgroundSet_; }
  COREWEBVIEW2_COLOR background() const { return background_; }

 private:
  std::wstring profile_;
  BOOL inPrivate_ = FALSE;
  std::wstring locale_;
  COREWEBVIEW2_COLOR background_{255, 255, 255, 255};
  bool backgroundSet_ = false;
};

class Controller final : public Object<Stub_ICoreWebView2Controller3> {
 public:
  Controller(int view, HWND parent, Environment* environment)
      : view_(view), parent_(parent), webview_(make<WebView>(view, environment)) {}

  void reportBackground() {
    report({{"report", "background"},
            {"view", view_},
            {"a", background_.A},
            {"r", background_.R},
            {"g", background_.G},
            {"b", background_.B}});
  }
  void setBackground(COREWEBVIEW2_COLOR color) {
    background_ = color;
    reportBackground();
  }
  WebView* webview() const { return webview_.get(); }

  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* out) override {
    if (!out) return E_POINTER;
    *out = visible_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL value) override {
    if (HRESULT hr = wrongThread("ICoreWebView2Controller::put_IsVisible"); FAILED(hr)) return hr;
    if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    visible_ = value;
    report({{"report", "visible"}, {"view", view_}, {"value", value != FALSE}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* out) override {
    if (!out) return E_POINTER;
    *out = bounds_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT r) override {
    if (HRESULT hr = wrongThread("ICoreWebView2Controller::put_Bounds"); FAILED(hr)) return hr;
    if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    bounds_ = r;
    report({{"report", "bounds"}, {"view", view_}, {"rect", {r.left, r.top, r.right, r.bottom}}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* out) override {
    if (!out) return E_POINTER;
    *out = zoom_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ZoomFactor(double value) override {
    zoom_ = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) override {
    return closed_ ? HRESULT_FROM_WIN32(ERROR_INVALID_STATE) : S_OK;
  }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    return closed_ ? HRESULT_FROM_WIN32(ERROR_INVALID_STATE) : S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* out) override {
    if (!out) return E_POINTER;
    *out = parent_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent) override {
    parent_ = parent;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    if (closed_) return S_OK;
    closed_ = true;
    webview_->closed();
    report({{"report", "closed"}, {"view", view_}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** out) override {
    if (!out) return E_POINTER;
    if (closed_) {
      *out = nullptr;
      return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    }
    *out = webview_.get();
    (*out)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler* h,
                                                  EventRegistrationToken* t) override {
    return zoomChanged_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken t) override {
    return zoomChanged_.remove(t);
  }
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* out) override {
    if (!out) return E_POINTER;
    *out = background_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR value) override {
    // As the runtime: only fully opaque or fully transparent.
    if (value.A != 0 && value.A != 255) return E_INVALIDARG;
    setBackground(value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_RasterizationScale(double* out) override {
    if (!out) return E_POINTER;
    *out = scale_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_RasterizationScale(double value) override {
    scale_ = value;
    report({{"report", "scale"}, {"view", view_}, {"value", value}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ShouldDetectMonitorScaleChanges(BOOL* out) override {
    if (!out) return E_POINTER;
    *out = detectScale_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ShouldDetectMonitorScaleChanges(BOOL value) override {
    detectScale_ = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_BoundsMode(COREWEBVIEW2_BOUNDS_MODE* out) override {
    if (!out) return E_POINTER;
    *out = boundsMode_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_BoundsMode(COREWEBVIEW2_BOUNDS_MODE value) override {
    boundsMode_ = value;
    return S_OK;
  }

 private:
  int view_;
  HWND parent_;
  ComPtr<WebView> webview_;
  bool closed_ = false;
  BOOL visible_ = TRUE;
  RECT bounds_{};
  double zoom_ = 1.0;
  double scale_ = 1.0;
  BOOL detectScale_ = TRUE;
  COREWEBVIEW2_BOUNDS_MODE boundsMode_ = COREWEBVIEW2_BOUNDS_MODE_USE_RAW_PIXELS;
  COREWEBVIEW2_COLOR background_{255, 255, 255, 255};
  Handlers<ICoreWebView2ZoomFactorChangedEventHandler> zoomChanged_;
};

// --- Environment ------------------------------------------------------------------------------

int controllerSerial = 0;
// Completions held back by a fault until the driver lets them go.
// Any number of each, released in any order.
std::deque<std::function<void()>> heldEnvironments;
std::map<int, std::function<void()>> heldControllers;

class Environment final : public Object<Stub_ICoreWebView2Environment10> {
 public:
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    return createController(parent, nullptr, handler);
  }
  HRESULT STDMETHODCALLTYPE
  CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** out) override {
    if (!out) return E_POINTER;
    auto made = make<ControllerOptions>();
    *out = made.get();
    (*out)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerWithOptions(
      HWND parent, ICoreWebView2ControllerOptions* options,
      ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    return createController(parent, options, handler);
  }
  HRESULT STDMETHODCALLTYPE
  CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                            ICoreWebView2WebResourceResponse** out) override {
    if (!out) return E_POINTER;
    auto made = make<Response>(content, status, reason ? reason : L"", headers ? headers : L"");
    *out = made.get();
    (*out)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* out) override {
    return copyOut(link().version(), out);
  }
  HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(
      ICoreWebView2NewBrowserVersionAvailableEventHandler* h, EventRegistrationToken* t) override {
    return newVersion_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken t) override {
    return newVersion_.remove(t);
  }

 private:
  HRESULT createController(HWND parent, ICoreWebView2ControllerOptions* options,
                           ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    if (!handler) return E_POINTER;
    if (HRESULT hr = wrongThread("ICoreWebView2Environment::CreateCoreWebView2Controller");
        FAILED(hr))
      return hr;
    if (!IsWindow(parent)) return E_INVALIDARG;
    if (link().fault("controller-refused")) return E_UNEXPECTED;
    const int view = ++controllerSerial;
    report({{"report", "controller"},
            {"view", view},
            {"parent", static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(parent))}});
    auto controller = make<Controller>(view, parent, this);
    if (options) {
      if (auto o3 =
              ComPtr<ICoreWebView2ControllerOptions>::retain(options)
                  .query<ICoreWebView2ControllerOptions3>(IID_ICoreWebView2ControllerOptions3)) {
        COREWEBVIEW2_COLOR color{};
        ControllerOptions* ours = static_cast<ControllerOptions*>(o3.get());
        if (ours->backgroundSet() && SUCCEEDED(o3->get_DefaultBackgroundColor(&color)))
          controller->setBackground(color);
      }
    }
    auto h = ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::retain(handler);
    auto complete = [h, controller, parent] {
      if (link().fault("controller-fails")) {
        controller->Close();
        h->Invoke(E_ABORT, nullptr);
      } else if (!IsWindow(parent)) {
        // The window went away while the controller was being made.
        controller->Close();
        h->Invoke(HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE), nullptr);
      } else {
        h->Invoke(S_OK, controller.get());
      }
    };
    if (link().fault("controller-held"))
      heldControllers[view] = complete;
    else
      link().post(complete);
    return S_OK;
  }

  Handlers<ICoreWebView2NewBrowserVersionAvailableEventHandler> newVersion_;
};

// --- The driver's commands
// --------------------------------------------------------------------------

COREWEBVIEW2_PROCESS_FAILED_KIND failureKind(const std::string& name, bool& known) {
  known = true;
  if (name == "render-exited") return COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED;
  if (name == "render-unresponsive")
    return COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE;
  if (name == "browser-exited") return COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
  if (name == "gpu-exited") return COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED;
  known = false;
  return COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED;
}

// Roughly what the runtime offers for each kind of target.
std::vector<std::wstring> defaultMenu(const std::string& target) {
  if (target == "editable" || target == "editable-selection")
    return {L"emoji",     L"separator",     L"undo",
            L"redo",      L"separator",     L"cut",
            L"copy",      L"paste",         L"pasteAndMatchStyle",
            L"selectAll", L"separator",     L"spellCheck",
            L"separator", L"inspectElement"};
  if (target == "selection")
    return {L"copy",  L"copyLinkToHighlight", L"separator",
            L"print", L"separator",           L"inspectElement"};
  return {L"back",   L"forward", L"reload",    L"separator",
          L"saveAs", L"print",   L"separator", L"inspectElement"};
}

COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext(const std::string& name) {
  static const std::map<std::string, COREWEBVIEW2_WEB_RESOURCE_CONTEXT> contexts = {
      {"document", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT},
      {"stylesheet", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_STYLESHEET},
      {"image", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE},
      {"media", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_MEDIA},
      {"font", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FONT},
      {"script", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT},
      {"xhr", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_XML_HTTP_REQUEST},
      {"fetch", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH},
      {"manifest", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_MANIFEST},
      {"other", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER},
  };
  const auto it = contexts.find(name);
  return it == contexts.end() ? COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH : it->second;
}

void refuse(const Json& command, const std::string& why) {
  report({{"report", "error"}, {"command", command}, {"message", why}});
}

void runCommand(const Json& command) {
  const std::string what = command.value("do", "");
  if (what == "complete") {
    // Lets a held completion go: {"do":"complete","what":"environment"|"controller","view":N}.
    const std::size_t which = command.value("index", 0u);
    if (command.value("what", "") == "environment" && which < heldEnvironments.size()) {
      auto f = std::move(heldEnvironments[which]);
      heldEnvironments.erase(heldEnvironments.begin() + static_cast<std::ptrdiff_t>(which));
      f();
    } else if (auto it = heldControllers.find(command.value("view", 0));
               it != heldControllers.end()) {
      auto f = std::move(it->second);
      heldControllers.erase(it);
      f();
    } else {
      refuse(command, "nothing is held");
    }
    return;
  }
  if (what == "settingChange") {
    // As Windows after a change in Settings (the text size, say): a
    // WM_SETTINGCHANGE to every top-level window of the UI thread.
    std::vector<HWND> windows;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM out) {
          reinterpret_cast<std::vector<HWND>*>(out)->push_back(hwnd);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    const std::wstring area = wide(command.value("area", ""));
    for (HWND hwnd : windows)
      if (IsWindow(hwnd))
        SendMessageW(hwnd, WM_SETTINGCHANGE, 0,
                     area.empty() ? 0 : reinterpret_cast<LPARAM>(area.c_str()));
    report({{"report", "settingChange"}});
    return;
  }
  if (what == "hotKey") {
    // As Windows when a registered key is pressed: WM_HOTKEY with the key's
    // id, posted to the program's hidden host window.
    HWND host = FindWindowW(L"VelmoraneHost", nullptr);
    if (!host) return refuse(command, "no host window");
    PostMessageW(host, WM_HOTKEY, static_cast<WPARAM>(command.value("id", 0)),
                 MAKELPARAM(MOD_CONTROL | MOD_ALT, 'V'));
    report({{"report", "hotKey"}});
    return;
  }
  if (what == "session") {
    // As Windows at log-off, to every top-level window of the program's UI
    // thread: "query" (WM_QUERYENDSESSION), "cancel" (WM_ENDSESSION with
    // FALSE) or "end" (WM_ENDSESSION with TRUE).
    const std::string step = command.value("step", "");
    std::vector<HWND> windows;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM out) {
          reinterpret_cast<std::vector<HWND>*>(out)->push_back(hwnd);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    bool allowed = true;
    for (HWND hwnd : windows) {
      if (!IsWindow(hwnd)) continue;
      if (step == "query")
        allowed = SendMessageW(hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF) != FALSE && allowed;
      else if (step == "cancel" || step == "end")
        SendMessageW(hwnd, WM_ENDSESSION, step == "end" ? TRUE : FALSE, ENDSESSION_LOGOFF);
      else
        return refuse(command, "unknown step");
    }
    report({{"report", "session"}, {"step", step}, {"allowed", allowed}});
    return;
  }
  if (what == "scriptResult") {
    // The relay's result of an ExecuteScript: JSON text, "null" when the
    // script threw or its value has no JSON form, as the runtime answers.
    const auto it = relayedScripts.find(command.value("id", 0));
    if (it == relayedScripts.end()) return refuse(command, "no such script");
    auto h = it->second;
    relayedScripts.erase(it);
    const std::wstring result = wide(command.value("result", "null"));
    if (h) h->Invoke(S_OK, result.c_str());
    return;
  }
  const auto found = views.find(command.value("view", 0));
  if (found == views.end()) return refuse(command, "no such view");
  WebView* view = found->second;
  const std::wstring uri = wide(command.value("uri", ""));
  if (what == "navigate") {
    view->navigate(uri, true);
  } else if (what == "fetch") {
    view->request(uri, resourceContext(command.value("context", "fetch")), [](int) {});
  } else if (what == "loaded") {
    view->loaded(command.value("navigation", 0u), command.value("ok", false));
  } else if (what == "newWindow") {
    view->newWindow(uri);
  } else if (what == "post") {
    // The runtime raises WebMessageReceived only for the top-level document
    // the view has loaded, and a hung page posts nothing.
    const std::wstring source = wide(command.value("source", ""));
    if (source != view->document()) return refuse(command, "not the view's document");
    if (view->unresponsive()) return refuse(command, "the page does not answer");
    if (!view->webMessages()) return refuse(command, "web messages are off");
    view->post(source, wide(command.value("message", "")));
  } else if (what == "recover") {
    if (!view->unresponsive()) return refuse(command, "the page is not unresponsive");
    view->answered();
    report({{"report", "recovered"}, {"view", command.value("view", 0)}});
  } else if (what == "contextMenu") {
    const std::string target = command.value("target", "page");
    std::vector<std::wstring> names;
    if (command.contains("items") && command["items"].is_array()) {
      for (const auto& n : command["items"])
        if (n.is_string()) names.push_back(wide(n.get<std::string>()));
    } else {
      names = defaultMenu(target);
    }
    view->contextMenu(target, std::move(names));
  } else if (what == "fail") {
    bool known = false;
    const auto kind = failureKind(command.value("kind", ""), known);
    if (!known) return refuse(command, "unknown kind");
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
      // Every web view shares the browser process.
      std::vector<ComPtr<WebView>> all;
      for (const auto& entry : views) all.push_back(ComPtr<WebView>::retain(entry.second));
      for (const auto& v : all) v->fail(kind, 0);
    } else {
      view->fail(kind, command.value("every", 1000u));
    }
  } else {
    refuse(command, "unknown command");
  }
}

// Versions compare part by part, as numbers.
bool olderThan(const std::wstring& have, const std::wstring& want) {
  std::size_t a = 0, b = 0;
  while (a < have.size() || b < want.size()) {
    const long x = a < have.size() ? std::wcstol(have.c_str() + a, nullptr, 10) : 0;
    const long y = b < want.size() ? std::wcstol(want.c_str() + b, nullptr, 10) : 0;
    if (x != y) return x < y;
    a = have.find(L'.', a);
    a = a == std::wstring::npos ? have.size() : a + 1;
    b = want.find(L'.', b);
    b = b == std::wstring::npos ? want.size() : b + 1;
  }
  return false;
}

}  // namespace

// --- The loader's exports
// ------------------------------------------------------------------------------

extern "C" HRESULT STDAPICALLTYPE DoubleGetAvailableVersion(PCWSTR, LPWSTR* version) {
  if (!version) return E_POINTER;
  *version = nullptr;
  if (!link().start()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  return copyOut(link().version(), version);
}

extern "C" HRESULT STDAPICALLTYPE
DoubleCreateEnvironment(PCWSTR, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* options,
                        ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  if (!handler) return E_POINTER;
  if (!link().start()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  uiThread = GetCurrentThreadId();
  Json environment = {{"report", "environment"},
                      {"userDataFolder", utf8(userDataFolder)},
                      {"arguments", ""},
                      {"targetVersion", ""},
                      {"schemes", Json::array()}};
  std::wstring target;
  if (options) {
    LPWSTR text = nullptr;
    if (SUCCEEDED(options->get_AdditionalBrowserArguments(&text)))
      environment["arguments"] = takeString(text);
    text = nullptr;
    if (SUCCEEDED(options->get_TargetCompatibleBrowserVersion(&text)) && text) {
      target = text;
      environment["targetVersion"] = takeString(text);
    }
    auto o4 = ComPtr<ICoreWebView2EnvironmentOptions>::retain(options)
                  .query<ICoreWebView2EnvironmentOptions4>(IID_ICoreWebView2EnvironmentOptions4);
    UINT32 count = 0;
    ICoreWebView2CustomSchemeRegistration** list = nullptr;
    if (o4 && SUCCEEDED(o4->GetCustomSchemeRegistrations(&count, &list)) && list) {
      for (UINT32 i = 0; i < count; ++i) {
        auto* s = list[i];
        Json scheme;
        LPWSTR name = nullptr;
        BOOL secure = FALSE, authority = FALSE;
        s->get_SchemeName(&name);
        s->get_TreatAsSecure(&secure);
        s->get_HasAuthorityComponent(&authority);
        scheme["name"] = takeString(name);
        scheme["secure"] = secure != FALSE;
        scheme["authority"] = authority != FALSE;
        scheme["allowedOrigins"] = Json::array();
        UINT32 n = 0;
        LPWSTR* origins = nullptr;
        if (SUCCEEDED(s->GetAllowedOrigins(&n, &origins)) && origins) {
          for (UINT32 k = 0; k < n; ++k) scheme["allowedOrigins"].push_back(takeString(origins[k]));
          CoTaskMemFree(origins);
        }
        environment["schemes"].push_back(scheme);
        std::wstring lower = wide(scheme["name"].get<std::string>());
        for (auto& c : lower) c = static_cast<wchar_t>(std::towlower(c));
        registeredSchemes.insert(lower);
        s->Release();
      }
      CoTaskMemFree(list);
    }
  }
  report(environment);
  // A runtime older than the one asked for is, to the loader, no runtime.
  if (!target.empty() && olderThan(link().version(), target))
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  auto h = ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::retain(handler);
  auto complete = [h] {
    if (link().fault("environment-fails")) {
      h->Invoke(E_ACCESSDENIED, nullptr);
      return;
    }
    auto created = make<Environment>();
    h->Invoke(S_OK, created.get());
  };
  if (link().fault("environment-held"))
    heldEnvironments.push_back(complete);
  else
    link().post(complete);
  return S_OK;
}
