// Launch at login through the current user's Run key and its approval value.
#pragma once

#include <string>

#include "lib/autostart.hpp"

namespace velmorane::win {

inline constexpr const wchar_t* kRunKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const wchar_t* kStartupApprovedRunKey =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

class RegistryAutostart final : public Autostart {
 public:
  // valueName: "Velmorane"; executable: the full path the Run value starts.
  RegistryAutostart(std::wstring valueName, std::wstring executable);

  void enable() override;
  void disable() override;
  bool isEnabled() override;

 private:
  std::wstring valueName_;
  std::wstring executable_;
};

}  // namespace velmorane::win
