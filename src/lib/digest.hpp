// SHA-256 and Base64, for the content policy's hash sources.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace velmorane {

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> data);
std::array<std::uint8_t, 32> sha256(std::string_view text);

std::string base64(std::span<const std::uint8_t> data);

// The policy's hash source for a script or style text: 'sha256-<base64>'.
std::string cspHashSource(std::string_view text);

}  // namespace velmorane
