// Readable names for parameterised cases, so that `ctest -N` says what each
// case is and a failing one can be named and run alone.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace velmorane::test {

// "03_velmorane_localhost_8080": the case's place in its table, then its text
// with every run of other characters than ASCII letters and digits folded to
// one "_". The place keeps names unique; the text says what the case is.
inline std::string caseName(std::size_t index, std::string_view text) {
  constexpr std::size_t kMax = 60;
  std::string name = (index < 10 ? "0" : "") + std::to_string(index);
  bool gap = true;
  for (char c : text) {
    if (name.size() >= kMax) break;
    bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!kept) {
      gap = true;
      continue;
    }
    if (gap) name += '_';
    name += c;
    gap = false;
  }
  return name;
}

// A name generator for INSTANTIATE_TEST_SUITE_P that names each case by the
// text `describe` gives for it.
template <typename Describe>
auto namedBy(Describe describe) {
  return [describe](const auto& info) { return caseName(info.index, describe(info.param)); };
}

}  // namespace velmorane::test
