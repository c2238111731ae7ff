// UTF-8 (the core's text) to UTF-16 (Windows' text) and back.
#pragma once

#include <string>
#include <string_view>

namespace velmorane::win {

// Invalid sequences become U+FFFD; neither direction throws on bad input.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// The system's message for an error code, without the trailing line break.
std::string systemMessage(unsigned long code);

}  // namespace velmorane::win
