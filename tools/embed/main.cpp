// Builds the embedded content of the executable: compresses every file of the
// UI build with Brotli, checks the configuration and the icon, and writes one
// C++ source with the tables that src/lib/embedded.hpp declares.
//
//   velmorane_embed --root DIR --dist DIR --config FILE --capabilities DIR --out FILE

#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "lib/assets.hpp"
#include "lib/config.hpp"
#include "lib/digest.hpp"

namespace fs = std::filesystem;
using velmorane::ConfigError;

namespace {

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failure("cannot read " + path.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::uint8_t> compress(const std::string& data, const std::string& path) {
  bool font = path.ends_with(".woff2") || path.ends_with(".woff") || path.ends_with(".ttf");
  std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
  if (size == 0) size = data.size() + 1024;
  std::vector<std::uint8_t> out(size);
  if (!BrotliEncoderCompress(
          BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, font ? BROTLI_MODE_FONT : BROTLI_MODE_TEXT,
          data.size(), reinterpret_cast<const std::uint8_t*>(data.data()), &size, out.data())) {
    throw Failure("brotli failed on " + path);
  }
  out.resize(size);
  return out;
}

void writeBytes(std::ostream& out, const std::string& name, const std::uint8_t* data,
                std::size_t size) {
  out << "constexpr std::uint8_t " << name << "[] = {";
  for (std::size_t i = 0; i < size; ++i) {
    if (i % 20 == 0) out << "\n   ";
    out << ' ' << static_cast<unsigned>(data[i]) << ',';
  }
  if (size == 0) out << " 0";  // no empty arrays in C++
  out << "\n};\n";
}

void writeBytes(std::ostream& out, const std::string& name, const std::string& text) {
  writeBytes(out, name, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string literal(const std::string& s) { return nlohmann::json(s).dump(); }

void writeFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw Failure("cannot write " + path.string());
}

struct Asset {
  std::string path;  // "/assets/…"
  std::size_t raw = 0;
  std::vector<std::uint8_t> compressed;
  velmorane::InlineContent inlineContent;
};

int run(const std::map<std::string, std::string>& args) {
  for (const char* key : {"--root", "--dist", "--config", "--capabilities", "--out"}) {
    if (!args.contains(key)) throw Failure(std::string("missing ") + key);
  }
  fs::path root = args.at("--root");
  fs::path dist = args.at("--dist");

  // Configuration first: a fault there stops the build before anything else.
  std::string appText = readFile(args.at("--config"));
  velmorane::AppConfig config;
  try {
    config = velmorane::parseAppConfig(appText);
  } catch (const ConfigError& e) {
    throw Failure(args.at("--config") + ": " + e.what());
  }
  std::string capabilityArray = "[";
  for (const auto& id : config.capabilities) {
    fs::path file = fs::path(args.at("--capabilities")) / (id + ".json");
    std::string text = readFile(file);
    try {
      auto capability = velmorane::parseCapability(text);
      if (capability.identifier != id) throw ConfigError("identifier is not \"" + id + "\"");
    } catch (const ConfigError& e) {
      throw Failure(file.string() + ": " + e.what());
    }
    capabilityArray += (capabilityArray.size() > 1 ? "," : "") + text;
  }
  capabilityArray += "]";

  fs::path iconPath = root / config.icon;
  std::string icon = readFile(iconPath);
  constexpr std::size_t kIconBytes = 32 * 32 * 4;
  if (icon.size() != kIconBytes) {
    throw Failure(iconPath.string() + ": expected " + std::to_string(kIconBytes) +
                  " bytes of 32 × 32 RGBA, found " + std::to_string(icon.size()));
  }

  std::vector<Asset> assets;
  if (!fs::is_directory(dist)) throw Failure(dist.string() + " is not a directory");
  for (const auto& entry : fs::recursive_directory_iterator(dist)) {
    if (!entry.is_regular_file()) continue;
    Asset asset;
    asset.path = "/" + fs::relative(entry.path(), dist).generic_string();
    std::string data = readFile(entry.path());
    asset.raw = data.size();
    asset.compressed = compress(data, asset.path);
    if (asset.path.ends_with(".html")) asset.inlineContent = velmorane::findInlineContent(data);
    assets.push_back(std::move(asset));
  }
  std::sort(assets.begin(), assets.end(),
            [](const Asset& a, const Asset& b) { return a.path < b.path; });
  if (std::none_of(assets.begin(), assets.end(),
                   [](const Asset& a) { return a.path == "/index.html"; })) {
    throw Failure(dist.string() + " has no index.html: build the UI first");
  }

  std::ostringstream out;
  out << "// Generated by velmorane_embed from the built pages, config/ and icons/. Do not edit.\n"
      << "#include \"lib/embedded.hpp\"\n\n"
      << "namespace velmorane::embedded {\n\nnamespace {\n\n";
  std::size_t totalRaw = 0, totalStored = 0;
  for (std::size_t i = 0; i < assets.size(); ++i) {
    writeBytes(out, "kAsset" + std::to_string(i), assets[i].compressed.data(),
               assets[i].compressed.size());
    totalRaw += assets[i].raw;
    totalStored += assets[i].compressed.size();
    std::cerr << "embed: " << assets[i].path << " " << assets[i].raw << " -> "
              << assets[i].compressed.size() << " bytes\n";
  }
  std::cerr << "embed: " << assets.size() << " assets, " << totalRaw << " -> " << totalStored
            << " bytes\n";

  out << "\nconstexpr EmbeddedAsset kAssets[] = {\n";
  for (std::size_t i = 0; i < assets.size(); ++i) {
    out << "    {" << literal(assets[i].path) << ", kAsset" << i << ", " << assets[i].raw << "},\n";
  }
  out << "};\n\n";

  std::vector<std::string> inlineEntries;
  for (std::size_t i = 0; i < assets.size(); ++i) {
    if (!assets[i].path.ends_with(".html")) continue;
    auto list = [&](const std::vector<std::string>& texts, const std::string& name) {
      if (texts.empty()) return std::string("{}");
      out << "constexpr std::string_view " << name << "[] = {";
      for (const auto& t : texts) out << literal(velmorane::cspHashSource(t)) << ", ";
      out << "};\n";
      return name;
    };
    std::string scripts = list(assets[i].inlineContent.scripts, "kScripts" + std::to_string(i));
    std::string styles = list(assets[i].inlineContent.styles, "kStyles" + std::to_string(i));
    inlineEntries.push_back("{" + literal(assets[i].path) + ", " + scripts + ", " + styles + "}");
  }
  out << "constexpr InlineHashes kInlineHashes[] = {\n";
  for (const auto& e : inlineEntries) out << "    " << e << ",\n";
  out << "};\n\n";

  writeBytes(out, "kAppConfig", appText);
  writeBytes(out, "kCapabilities", capabilityArray);
  writeBytes(out, "kIcon", icon);

  out << "\n}  // namespace\n\n"
      << "AssetTable assets() { return kAssets; }\n"
      << "std::span<const InlineHashes> inlineHashes() { return kInlineHashes; }\n"
      << "std::string_view appConfig() {\n"
      << "  return {reinterpret_cast<const char*>(kAppConfig), sizeof kAppConfig};\n}\n"
      << "std::string_view capabilities() {\n"
      << "  return {reinterpret_cast<const char*>(kCapabilities), sizeof kCapabilities};\n}\n"
      << "std::span<const std::uint8_t> iconRgba() { return kIcon; }\n\n"
      << "}  // namespace velmorane::embedded\n";
  writeFile(args.at("--out"), out.str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> args;
  for (int i = 1; i + 1 < argc; i += 2) args[argv[i]] = argv[i + 1];
  try {
    return run(args);
  } catch (const std::exception& e) {
    std::cerr << "velmorane_embed: " << e.what() << "\n";
    return 1;
  }
}
