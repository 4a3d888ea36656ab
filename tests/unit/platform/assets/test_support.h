/*
 * Reads source files as bytes, turns bytes into text and computes a SHA-256 source expression to
 * compare with the embedder's output.
 */
#pragma once

#include <glib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace assets_test {

// A file that cannot be opened gives an empty vector, not an error.
inline std::vector<uint8_t> read_source_file(const std::string& relative) {
  std::ifstream in(std::string(DAZO_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string as_text(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The CSP hash source of `bytes`, computed with GLib rather than the embedder's libsodium.
inline std::string glib_sha256_source(std::string_view bytes) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(bytes.data()),
                    static_cast<gssize>(bytes.size()));
  guint8 digest[32];
  // Goes in as the buffer's size and comes back as the digest's, 32 for SHA-256, which Base64
  // turns into 44 characters.
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum, digest, &length);
  g_checksum_free(checksum);
  gchar* b64 = g_base64_encode(digest, length);
  std::string source = "'sha256-" + std::string(b64) + "'";
  g_free(b64);
  return source;
}

}  // namespace assets_test
