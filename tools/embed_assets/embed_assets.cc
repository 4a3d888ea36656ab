// Build-time host tool: turns files into C++ constant data.
//
//   embed_assets assets --namespace NS --function FN --dir DIR --header OUT.h --source OUT.cc FILE...
//     An asset table of FILE... (paths under DIR), each brotli-compressed, with
//     the CSP hash source of every .js file and of every inline script of every
//     .html file. FN() returns a platform::assets::AssetTable.
//   embed_assets binary --namespace NS --symbol SYM --file FILE --header OUT.h --source OUT.cc
//     FILE's raw bytes as `extern const std::array<std::uint8_t, N> SYM`.
//
// Any failure exits non-zero with one line naming the file, so the build stops.

#include <brotli/encode.h>
#include <sodium.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/embed_assets/inline_scripts.h"

namespace {

using Bytes = std::vector<uint8_t>;

[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "embed_assets: %s\n", message.c_str());
  std::exit(1);
}

Bytes read_file(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) die("cannot read " + path + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) die("cannot read " + path + ": not a regular file");
  std::ifstream in(path, std::ios::binary);
  if (!in) die("cannot read " + path + ": " + std::strerror(errno));
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) die("cannot read " + path + ": read error");
  return bytes;
}

void write_file(const std::string& path, const std::string& text) {
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) die("cannot write " + tmp);
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) die("cannot write " + path + ": " + ec.message());
}

Bytes brotli_compress(const Bytes& input, const std::string& name) {
  size_t capacity = BrotliEncoderMaxCompressedSize(input.size());
  if (capacity == 0) die(name + ": too large to compress");
  Bytes out(capacity);
  size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, input.size(),
                             input.data(), &size, out.data())) {
    die(name + ": brotli compression failed");
  }
  out.resize(size);
  return out;
}

bool is_identifier(std::string_view s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  for (char c : s) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

// "a::b" → the parts; every part must be an identifier.
std::vector<std::string> namespace_parts(const std::string& ns) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t end = ns.find("::", start);
    std::string part = ns.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!is_identifier(part)) die("not a C++ namespace: " + ns);
    parts.push_back(part);
    if (end == std::string::npos) return parts;
    start = end + 2;
  }
}

std::string cpp_string_literal(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f || c == '?') {
      // Octal escapes never run into the next character the way hex ones do,
      // and escaping '?' keeps trigraph-like text inert.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string byte_list(const Bytes& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 16 == 0) out += "\n    ";
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02x,", bytes[i]);
    out += buf;
  }
  return out + "\n";
}

std::string csp_sha256_source(const Bytes& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, bytes.data(), bytes.size());
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(b64) + "'";
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

struct Options {
  std::string mode;
  std::map<std::string, std::string> values;
  std::vector<std::string> files;

  const std::string& need(const std::string& name) const {
    auto it = values.find(name);
    if (it == values.end() || it->second.empty()) die("missing --" + name);
    return it->second;
  }
};

Options parse_args(int argc, char** argv) {
  if (argc < 2) die("usage: embed_assets assets|binary --option value ... [FILE...]");
  Options o;
  o.mode = argv[1];
  for (int i = 2; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.starts_with("--")) {
      if (i + 1 >= argc) die("missing value for " + std::string(arg));
      o.values[std::string(arg.substr(2))] = argv[++i];
    } else {
      o.files.emplace_back(arg);
    }
  }
  return o;
}

std::string open_namespaces(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out += "namespace " + p + " {\n";
  return out;
}

std::string close_namespaces(const std::vector<std::string>& parts) {
  std::string out;
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) out += "}  // namespace " + *it + "\n";
  return out;
}

std::string header_name(const std::string& header_path) {
  return std::filesystem::path(header_path).filename().string();
}

// A key is the file's path under the directory with a leading "/"; a path
// that could leave the directory is refused.
std::string key_for(const std::string& relative) {
  std::filesystem::path p(relative);
  if (relative.empty() || p.is_absolute()) die("not a path inside the directory: " + relative);
  for (const auto& part : p) {
    if (part == ".." || part == ".") die("not a path inside the directory: " + relative);
  }
  return "/" + p.generic_string();
}

void embed_assets(const Options& o) {
  const std::string& dir = o.need("dir");
  const std::string& function = o.need("function");
  if (!is_identifier(function)) die("not a C++ function name: " + function);
  std::vector<std::string> ns = namespace_parts(o.need("namespace"));
  const std::string& header_path = o.need("header");
  const std::string& source_path = o.need("source");
  if (o.files.empty()) die("no files to embed");

  std::vector<std::string> global_hashes;
  std::vector<std::pair<std::string, std::vector<std::string>>> page_hashes;
  std::string arrays;
  std::string entries;
  std::vector<std::string> keys;
  for (size_t i = 0; i < o.files.size(); ++i) {
    std::string key = key_for(o.files[i]);
    for (const std::string& k : keys) {
      if (k == key) die("file listed twice: " + o.files[i]);
    }
    keys.push_back(key);
    std::string path = (std::filesystem::path(dir) / o.files[i]).string();
    Bytes bytes = read_file(path);
    if (ends_with(key, ".js")) global_hashes.push_back(csp_sha256_source(bytes));
    if (ends_with(key, ".html")) {
      std::vector<std::string> hashes;
      for (const std::string& script : embed::inline_scripts(
               std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        hashes.push_back(csp_sha256_source(Bytes(script.begin(), script.end())));
      }
      page_hashes.emplace_back(key, std::move(hashes));
    }
    Bytes compressed = brotli_compress(bytes, path);
    std::string name = "kAsset" + std::to_string(i);
    arrays += "// " + key + ": " + std::to_string(bytes.size()) + " bytes, " +
              std::to_string(compressed.size()) + " stored.\nconstexpr std::uint8_t " + name + "[] = {" +
              byte_list(compressed) + "};\n\n";
    entries += "    {" + cpp_string_literal(key) + ", std::span<const std::uint8_t>(" + name + ")},\n";
  }

  std::ostringstream h;
  h << "// Generated by embed_assets; do not edit.\n#pragma once\n\n"
    << "#include \"platform/assets/asset_table.h\"\n\n"
    << open_namespaces(ns) << "\n// The files of " << std::filesystem::path(dir).filename().string()
    << "/, in the order they were listed.\nplatform::assets::AssetTable " << function << "();\n\n"
    << close_namespaces(ns);

  std::ostringstream cc;
  cc << "// Generated by embed_assets; do not edit.\n#include \"" << header_name(header_path) << "\"\n\n"
     << "#include <cstdint>\n#include <span>\n#include <string>\n#include <vector>\n\n"
     << open_namespaces(ns) << "namespace {\n\n"
     << arrays << "constexpr platform::assets::EmbeddedAsset kAssets[] = {\n"
     << entries << "};\n\n}  // namespace\n\n"
     << "platform::assets::AssetTable " << function << "() {\n"
     << "  std::vector<std::string> global_script_hashes = {";
  for (size_t i = 0; i < global_hashes.size(); ++i)
    cc << (i ? ", " : "") << cpp_string_literal(global_hashes[i]);
  cc << "};\n  std::vector<platform::assets::PageHashes> page_hashes;\n";
  for (const auto& [key, hashes] : page_hashes) {
    cc << "  page_hashes.push_back({" << cpp_string_literal(key) << ", {";
    for (size_t i = 0; i < hashes.size(); ++i) cc << (i ? ", " : "") << cpp_string_literal(hashes[i]);
    cc << "}});\n";
  }
  cc << "  return platform::assets::AssetTable(kAssets, std::move(global_script_hashes), "
        "std::move(page_hashes));\n"
     << "}\n\n"
     << close_namespaces(ns);

  write_file(header_path, h.str());
  write_file(source_path, cc.str());
}

void embed_binary(const Options& o) {
  const std::string& file = o.need("file");
  const std::string& symbol = o.need("symbol");
  if (!is_identifier(symbol)) die("not a C++ name: " + symbol);
  std::vector<std::string> ns = namespace_parts(o.need("namespace"));
  const std::string& header_path = o.need("header");
  const std::string& source_path = o.need("source");
  if (!o.files.empty()) die("unexpected argument: " + o.files.front());

  Bytes bytes = read_file(file);
  std::string type = "std::array<std::uint8_t, " + std::to_string(bytes.size()) + ">";

  std::ostringstream h;
  h << "// Generated by embed_assets; do not edit.\n#pragma once\n\n#include <array>\n#include <cstdint>\n\n"
    << open_namespaces(ns) << "\n// The bytes of " << std::filesystem::path(file).filename().string() << ".\n"
    << "extern const " << type << " " << symbol << ";\n\n"
    << close_namespaces(ns);

  std::ostringstream cc;
  cc << "// Generated by embed_assets; do not edit.\n#include \"" << header_name(header_path) << "\"\n\n"
     << open_namespaces(ns) << "\nconstinit const " << type << " " << symbol << " = {" << byte_list(bytes)
     << "};\n\n"
     << close_namespaces(ns);

  write_file(header_path, h.str());
  write_file(source_path, cc.str());
}

}  // namespace

int main(int argc, char** argv) {
  if (sodium_init() < 0) die("libsodium failed to initialise");
  Options o = parse_args(argc, argv);
  if (o.mode == "assets") {
    embed_assets(o);
  } else if (o.mode == "binary") {
    embed_binary(o);
  } else {
    die("unknown mode " + o.mode + " (assets or binary)");
  }
  return 0;
}
