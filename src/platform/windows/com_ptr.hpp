// Owning smart pointers for COM interfaces and the Win32 handles the backend
// keeps: each releases in one place, and none can be copied by accident.
#pragma once

#include <objbase.h>
#include <windows.h>

#include <utility>

namespace velmorane::win {

// Holds one reference to a COM object.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  ComPtr(const ComPtr& other) : p_(other.p_) {
    if (p_) p_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~ComPtr() { reset(); }

  // Takes over a reference the caller already owns.
  static ComPtr adopt(T* p) {
    ComPtr c;
    c.p_ = p;
    return c;
  }
  // Adds a reference of its own.
  static ComPtr retain(T* p) {
    if (p) p->AddRef();
    return adopt(p);
  }

  void reset() {
    if (p_) std::exchange(p_, nullptr)->Release();
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For out-parameters: releases what is held first.
  T** put() {
    reset();
    return &p_;
  }

  // The same object through another interface, or empty.
  template <class U>
  ComPtr<U> query(const IID& iid) const {
    ComPtr<U> out;
    if (p_) p_->QueryInterface(iid, reinterpret_cast<void**>(out.put()));
    return out;
  }

 private:
  T* p_ = nullptr;
};

// A text the callee allocated with CoTaskMemAlloc.
class CoTaskString {
 public:
  CoTaskString() = default;
  CoTaskString(const CoTaskString&) = delete;
  CoTaskString& operator=(const CoTaskString&) = delete;
  ~CoTaskString() { CoTaskMemFree(p_); }
  LPWSTR* put() {
    CoTaskMemFree(std::exchange(p_, nullptr));
    return &p_;
  }
  const wchar_t* get() const { return p_; }

 private:
  LPWSTR p_ = nullptr;
};

// A handle with one release function.
template <class H, auto Release, H Invalid = H{}>
class Unique {
 public:
  Unique() = default;
  explicit Unique(H h) : h_(h) {}
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;
  Unique(Unique&& other) noexcept : h_(std::exchange(other.h_, Invalid)) {}
  Unique& operator=(Unique&& other) noexcept {
    if (this != &other) {
      reset();
      h_ = std::exchange(other.h_, Invalid);
    }
    return *this;
  }
  ~Unique() { reset(); }

  void reset(H h = Invalid) {
    if (h_ != Invalid) Release(h_);
    h_ = h;
  }
  H get() const { return h_; }
  // Ownership passes to the caller (a system call that takes it on success).
  H release() { return std::exchange(h_, Invalid); }
  H* put() {
    reset();
    return &h_;
  }
  explicit operator bool() const { return h_ != Invalid; }

 private:
  H h_ = Invalid;
};

inline void closeHandle(HANDLE h) { ::CloseHandle(h); }
inline void closeKey(HKEY k) { ::RegCloseKey(k); }
inline void destroyIcon(HICON i) { ::DestroyIcon(i); }
inline void destroyMenu(HMENU m) { ::DestroyMenu(m); }
inline void destroyWindow(HWND w) { ::DestroyWindow(w); }
inline void freeLibrary(HMODULE m) { ::FreeLibrary(m); }
inline void deleteObject(HBITMAP b) { ::DeleteObject(b); }
inline void deleteRegion(HRGN r) { ::DeleteObject(r); }

using UniqueHandle = Unique<HANDLE, closeHandle>;
using UniqueKey = Unique<HKEY, closeKey>;
using UniqueIcon = Unique<HICON, destroyIcon>;
using UniqueMenu = Unique<HMENU, destroyMenu>;
using UniqueWindow = Unique<HWND, destroyWindow>;
using UniqueLibrary = Unique<HMODULE, freeLibrary>;
using UniqueBitmap = Unique<HBITMAP, deleteObject>;
using UniqueRegion = Unique<HRGN, deleteRegion>;

}  // namespace velmorane::win
