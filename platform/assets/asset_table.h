#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::assets {

// One file compiled into the program: its key (path with a leading "/") and
// its bytes as one complete brotli stream.
struct EmbeddedAsset {
  std::string_view key;
  std::span<const uint8_t> brotli;
};

// The CSP hash sources of the inline scripts of one page.
struct PageHashes {
  std::string key;
  std::vector<std::string> hashes;
};

// A read-only table of embedded files. The bytes stay compressed in the
// program's constant data; every lookup decompresses anew and nothing is cached.
class AssetTable {
 public:
  AssetTable(std::span<const EmbeddedAsset> assets, std::vector<std::string> global_script_hashes,
             std::vector<PageHashes> page_hashes);

  // The decompressed bytes of `key`, or nothing when no asset has that key.
  std::optional<std::vector<uint8_t>> get(std::string_view key) const;

  // Hash sources ("'sha256-…'") that every page served from the table needs.
  std::span<const std::string> global_script_hashes() const { return global_script_hashes_; }
  // Hash sources of the inline scripts of page `key`; empty for any other key.
  std::span<const std::string> page_hashes(std::string_view key) const;

  // The entries in table order.
  std::span<const EmbeddedAsset> entries() const { return assets_; }

 private:
  std::span<const EmbeddedAsset> assets_;
  std::vector<std::string> global_script_hashes_;
  std::vector<PageHashes> page_hashes_;
};

// The Content-Type to serve `key` with, chosen by its extension.
std::string_view mime_type_for(std::string_view key);

// `policy` with the table's global hashes, the page hashes of `key` and
// `extra_script_sources` appended to its script-src directive. Without a
// script-src, one is made from default-src's sources so the fallback keeps
// applying; a policy with neither restricts no scripts and is kept as it is.
std::string csp_with_hashes(std::string_view policy, const AssetTable& table, std::string_view key,
                            std::span<const std::string> extra_script_sources);

}  // namespace platform::assets
