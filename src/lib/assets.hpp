// The embedded content: a table from request path to Brotli-compressed bytes,
// and how a request finds its answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/config.hpp"

namespace velmorane {

struct EmbeddedAsset {
  std::string_view path;  // "/index.html", "/assets/index-<hash>.js", …
  std::span<const std::uint8_t> compressed;
  std::size_t size;  // decompressed length
};

// Hashes (policy sources, "'sha256-…'") of one document's inline scripts and styles.
struct InlineHashes {
  std::string_view path;
  std::span<const std::string_view> scripts;
  std::span<const std::string_view> styles;
};

using AssetTable = std::span<const EmbeddedAsset>;

// Finds the asset that answers a request path: query and fragment dropped,
// leading slashes dropped, then the path itself, path + ".html",
// path + "/index.html", and the document "index.html". Null only when the
// table lacks even the document.
const EmbeddedAsset* lookupAsset(AssetTable table, std::string_view requestPath);

// Content type by the path's extension; fonts by their leading bytes.
std::string contentTypeFor(std::string_view path, std::span<const std::uint8_t> head);

// Inflates Brotli data whose decompressed length is known; nullopt when the
// data is damaged or does not have that length.
std::optional<std::string> brotliDecompress(std::span<const std::uint8_t> compressed,
                                            std::size_t size);

// The policy header of an HTML answer: the configured policy plus the hashes
// of what the host injects and of the document's inline content.
std::string policyHeader(const PolicyDirectives& policy,
                         std::span<const std::string> injectedScripts,
                         const InlineHashes* inlineContent);

struct AssetResponse {
  int status = 200;  // 200, 404 when the document is missing, 500 for damaged data
  std::string path;  // the table entry that answered
  std::string contentType;
  std::string body;
  std::optional<std::string> contentSecurityPolicy;  // HTML answers only
};

class AssetServer {
 public:
  AssetServer(AssetTable table, std::span<const InlineHashes> inlineHashes, PolicyDirectives policy)
      : table_(table), inlineHashes_(inlineHashes), policy_(std::move(policy)) {}

  // injectedScripts: policy hash sources of the scripts the host adds to the
  // page that asked.
  AssetResponse serve(std::string_view requestPath,
                      std::span<const std::string> injectedScripts = {}) const;

 private:
  AssetTable table_;
  std::span<const InlineHashes> inlineHashes_;
  PolicyDirectives policy_;
};

// The inline script and style texts of an HTML document (scripts with a src
// attribute are not inline). The build hashes them for the policy.
struct InlineContent {
  std::vector<std::string> scripts;
  std::vector<std::string> styles;
};
InlineContent findInlineContent(std::string_view html);

}  // namespace velmorane
