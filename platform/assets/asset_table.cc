#include "platform/assets/asset_table.h"

#include <brotli/decode.h>

#include <utility>

#include "platform/base/fatal.h"
#include "platform/base/handle.h"

namespace platform::assets {
namespace {

using DecoderPtr = Handle<BrotliDecoderState*, BrotliDecoderDestroyInstance>;

// The assets are the program's own constant data, so a stream that does not
// decode is a broken build, not a missing file.
std::vector<uint8_t> decompress(const EmbeddedAsset& asset) {
  DecoderPtr state(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!state) platform::fatal("brotli decoder: out of memory");

  std::vector<uint8_t> out;
  size_t available_in = asset.brotli.size();
  const uint8_t* next_in = asset.brotli.data();
  uint8_t chunk[16384];
  for (;;) {
    size_t available_out = sizeof chunk;
    uint8_t* next_out = chunk;
    BrotliDecoderResult result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in,
                                                               &available_out, &next_out, nullptr);
    out.insert(out.end(), chunk, next_out);
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    if (result == BROTLI_DECODER_RESULT_SUCCESS && available_in == 0) return out;
    platform::fatal("embedded asset " + std::string(asset.key) + " is not one complete brotli stream");
  }
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> split_tokens(std::string_view s) {
  std::vector<std::string_view> tokens;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && is_space(s[i])) ++i;
    size_t start = i;
    while (i < s.size() && !is_space(s[i])) ++i;
    if (i > start) tokens.push_back(s.substr(start, i - start));
  }
  return tokens;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

struct Directive {
  std::string_view name;
  std::vector<std::string_view> sources;
  std::string_view text;  // trimmed original, kept for the directives left alone
};

std::string script_src_with(std::span<const std::string_view> base, std::span<const std::string_view> added) {
  std::vector<std::string_view> sources;
  for (std::string_view s : base) {
    // 'none' next to any other source would be ignored anyway; drop it so the
    // list says what it allows.
    if (!added.empty() && iequals(s, "'none'")) continue;
    sources.push_back(s);
  }
  for (std::string_view s : added) {
    bool present = false;
    for (std::string_view have : sources) present = present || have == s;
    if (!present) sources.push_back(s);
  }
  std::string out = "script-src";
  for (std::string_view s : sources) {
    out += ' ';
    out += s;
  }
  return out;
}

}  // namespace

AssetTable::AssetTable(std::span<const EmbeddedAsset> assets, std::vector<std::string> global_script_hashes,
                       std::vector<PageHashes> page_hashes)
    : assets_(assets),
      global_script_hashes_(std::move(global_script_hashes)),
      page_hashes_(std::move(page_hashes)) {}

std::optional<std::vector<uint8_t>> AssetTable::get(std::string_view key) const {
  for (const EmbeddedAsset& asset : assets_) {
    if (asset.key == key) return decompress(asset);
  }
  return std::nullopt;
}

std::span<const std::string> AssetTable::page_hashes(std::string_view key) const {
  for (const PageHashes& page : page_hashes_) {
    if (page.key == key) return page.hashes;
  }
  return {};
}

std::string_view mime_type_for(std::string_view key) {
  std::string_view name = key.substr(key.rfind('/') == std::string_view::npos ? 0 : key.rfind('/') + 1);
  size_t dot = name.rfind('.');
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (iequals(ext, "html") || iequals(ext, "htm")) return "text/html; charset=utf-8";
  if (iequals(ext, "js") || iequals(ext, "mjs")) return "text/javascript; charset=utf-8";
  if (iequals(ext, "css")) return "text/css; charset=utf-8";
  return "application/octet-stream";
}

std::string csp_with_hashes(std::string_view policy, const AssetTable& table, std::string_view key,
                            std::span<const std::string> extra_script_sources) {
  std::vector<std::string_view> added;
  for (const std::string& s : table.global_script_hashes()) added.push_back(s);
  for (const std::string& s : table.page_hashes(key)) added.push_back(s);
  for (const std::string& s : extra_script_sources) added.push_back(s);

  std::vector<Directive> directives;
  size_t start = 0;
  while (start <= policy.size()) {
    size_t end = policy.find(';', start);
    if (end == std::string_view::npos) end = policy.size();
    std::string_view text = trim(policy.substr(start, end - start));
    if (!text.empty()) {
      std::vector<std::string_view> tokens = split_tokens(text);
      Directive d;
      d.name = tokens.front();
      d.sources.assign(tokens.begin() + 1, tokens.end());
      d.text = text;
      directives.push_back(std::move(d));
    }
    start = end + 1;
  }

  const Directive* default_src = nullptr;
  bool has_script_src = false;
  for (const Directive& d : directives) {
    // Only the first occurrence of a directive counts in CSP.
    if (iequals(d.name, "default-src") && !default_src) default_src = &d;
    if (iequals(d.name, "script-src")) has_script_src = true;
  }

  std::string out;
  bool script_src_done = false;
  for (const Directive& d : directives) {
    if (!out.empty()) out += "; ";
    if (iequals(d.name, "script-src") && !script_src_done) {
      out += script_src_with(d.sources, added);
      script_src_done = true;
    } else {
      out += d.text;
    }
  }
  if (!has_script_src && default_src && !added.empty()) {
    if (!out.empty()) out += "; ";
    out += script_src_with(default_src->sources, added);
  }
  return out;
}

}  // namespace platform::assets
