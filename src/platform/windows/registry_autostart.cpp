#include "platform/windows/registry_autostart.hpp"

#include <windows.h>

#include <stdexcept>

#include "platform/windows/com_ptr.hpp"
#include "platform/windows/text.hpp"

namespace velmorane::win {

namespace {

[[noreturn]] void fail(const std::string& what, LSTATUS status) {
  throw std::runtime_error(what + ": " + systemMessage(static_cast<unsigned long>(status)));
}

}  // namespace

RegistryAutostart::RegistryAutostart(std::wstring valueName, std::wstring executable)
    : valueName_(std::move(valueName)), executable_(std::move(executable)) {}

void RegistryAutostart::enable() {
  UniqueKey run;
  LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE,
                                   nullptr, run.put(), nullptr);
  if (status != ERROR_SUCCESS) fail("cannot open the Run key", status);
  const std::wstring value = windowsRunValue(executable_);
  status = RegSetValueExW(run.get(), valueName_.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  if (status != ERROR_SUCCESS) fail("cannot write the Run value", status);

  // Marks the entry approved, so Settings and Task Manager show it switched
  // on; only where Explorer keeps that key.
  UniqueKey approved;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kStartupApprovedRunKey, 0, KEY_SET_VALUE, approved.put()) ==
      ERROR_SUCCESS) {
    const auto bytes = windowsStartupApprovedValue();
    RegSetValueExW(approved.get(), valueName_.c_str(), 0, REG_BINARY, bytes.data(),
                   static_cast<DWORD>(bytes.size()));
  }
}

void RegistryAutostart::disable() {
  UniqueKey run;
  LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, run.put());
  if (status == ERROR_FILE_NOT_FOUND) return;
  if (status != ERROR_SUCCESS) fail("cannot open the Run key", status);
  status = RegDeleteValueW(run.get(), valueName_.c_str());
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
    fail("cannot remove the Run value", status);
}

bool RegistryAutostart::isEnabled() {
  LSTATUS status =
      RegGetValueW(HKEY_CURRENT_USER, kRunKey, valueName_.c_str(),
                   RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, nullptr, nullptr);
  if (status == ERROR_FILE_NOT_FOUND) return false;
  if (status != ERROR_SUCCESS) fail("cannot read the Run value", status);
  // The user may have switched it off in Task Manager or Settings: an odd
  // first byte of the approval value means disabled.
  BYTE approval[12] = {};
  DWORD size = sizeof approval;
  status = RegGetValueW(HKEY_CURRENT_USER, kStartupApprovedRunKey, valueName_.c_str(),
                        RRF_RT_REG_BINARY, nullptr, approval, &size);
  if (status == ERROR_SUCCESS && size > 0) return (approval[0] & 1) == 0;
  return true;
}

}  // namespace velmorane::win
