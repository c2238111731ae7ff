// What the build puts inside the executable. The embed tool generates the
// definitions from the built pages, config/ and icons/; the configuration texts are
// the checked ones.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "lib/assets.hpp"

namespace velmorane::embedded {

AssetTable assets();
std::span<const InlineHashes> inlineHashes();
std::string_view appConfig();
std::string_view capabilities();           // a JSON array of the capability files in force
std::span<const std::uint8_t> iconRgba();  // 32 × 32, rows top to bottom

inline constexpr int kIconSize = 32;

}  // namespace velmorane::embedded
