#include "platform/services/updater/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/base/text.h"
#include "platform/services/updater/base64.h"
#include "platform/services/updater/sodium_init.h"

namespace platform::services::updater {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

// Lines without their "\n" or "\r\n"; line ends after the last line are
// dropped, blank lines inside are kept (and then refused by the callers).
std::vector<std::string_view> file_lines(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return split_lines(text);
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Decodes one Base64 line that must hold exactly `size` bytes.
Result<std::vector<std::uint8_t>> decode_exact(std::string_view line, std::size_t size, const char* what) {
  if (line.empty()) return make_error(std::string("the ") + what + " line is empty");
  auto bytes = base64_decode(line);
  if (!bytes) return make_error(std::string("the ") + what + " line is not valid Base64");
  if (bytes->size() != size) {
    return make_error(std::string("the ") + what + " line holds " + std::to_string(bytes->size()) +
                      " bytes instead of " + std::to_string(size) + " (truncated or extra Base64)");
  }
  return bytes;
}

}  // namespace

std::string format_key_id(const MinisignKeyId& id) {
  // minisign shows the id as a little-endian 64-bit number in upper-case hex,
  // without leading zeros.
  std::string out;
  char buf[3];
  for (auto it = id.rbegin(); it != id.rend(); ++it) {
    std::snprintf(buf, sizeof buf, "%02X", *it);
    out += buf;
  }
  const auto first = out.find_first_not_of('0');
  return first == std::string::npos ? "0" : out.substr(first);
}

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view file_text) {
  auto lines = file_lines(file_text);
  if (lines.empty() || !starts_with(lines[0], kUntrusted)) {
    return make_error("the public key is not a minisign public-key file (no \"untrusted comment: \" line)");
  }
  if (lines.size() < 2) return make_error("the public-key file has no key line");
  if (lines.size() > 2) return make_error("the public-key file has extra lines after its key line");
  auto bytes = decode_exact(lines[1], 2 + 8 + 32, "public-key");
  if (!bytes) return std::move(bytes).error();
  const auto& b = *bytes;
  if (b[0] != 'E' || b[1] != 'd') return make_error("the public key is not a minisign Ed25519 key");
  MinisignPublicKey key;
  std::copy_n(b.begin() + 2, 8, key.key_id.begin());
  std::copy_n(b.begin() + 10, 32, key.key.begin());
  return key;
}

Result<MinisignSignature> parse_minisign_signature(std::string_view file_text) {
  auto lines = file_lines(file_text);
  if (lines.empty() || !starts_with(lines[0], kUntrusted)) {
    return make_error("the signature is not a minisign signature file (no \"untrusted comment: \" line)");
  }
  if (lines.size() < 2) return make_error("the signature file has no signature line");
  auto sig = decode_exact(lines[1], 2 + 8 + 64, "signature");
  if (!sig) return std::move(sig).error();
  const auto& s = *sig;
  MinisignSignature out;
  if (s[0] == 'E' && s[1] == 'd') {
    out.prehashed = false;
  } else if (s[0] == 'E' && s[1] == 'D') {
    out.prehashed = true;
  } else {
    return make_error("the signature uses an algorithm other than Ed25519 (\"Ed\" or \"ED\")");
  }
  std::copy_n(s.begin() + 2, 8, out.key_id.begin());
  std::copy_n(s.begin() + 10, 64, out.signature.begin());

  if (lines.size() < 3 || !starts_with(lines[2], kTrusted)) {
    return make_error("the signature file has no \"trusted comment: \" line");
  }
  out.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  if (lines.size() < 4) return make_error("the signature file has no global signature line");
  auto global = decode_exact(lines[3], 64, "global signature");
  if (!global) return std::move(global).error();
  if (lines.size() > 4) return make_error("the signature file has extra lines after its global signature");
  std::copy_n(global->begin(), 64, out.global_signature.begin());
  return out;
}

Status verify_minisign(std::span<const std::uint8_t> data, const MinisignSignature& signature,
                       const MinisignPublicKey& key) {
  ensure_sodium();
  if (signature.key_id != key.key_id) {
    return make_error("the signature was made with key " + format_key_id(signature.key_id) +
                      ", not with the configured key " + format_key_id(key.key_id));
  }
  int verified;
  if (signature.prehashed) {
    // One pass over the data, read in place.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest;
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    verified =
        crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(), key.key.data());
  } else {
    verified =
        crypto_sign_verify_detached(signature.signature.data(), data.data(), data.size(), key.key.data());
  }
  if (verified != 0)
    return make_error("signature verification failed: the data does not match its signature");

  std::vector<std::uint8_t> global_message(signature.signature.begin(), signature.signature.end());
  global_message.insert(global_message.end(), signature.trusted_comment.begin(),
                        signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global_message.data(),
                                  global_message.size(), key.key.data()) != 0) {
    return make_error(
        "signature verification failed: the trusted comment does not match its global signature");
  }
  return {};
}

Status verify_minisign(std::span<const std::uint8_t> data, std::string_view signature_file_text,
                       std::string_view public_key_file_text) {
  auto key = parse_minisign_public_key(public_key_file_text);
  if (!key) return std::move(key).error();
  auto signature = parse_minisign_signature(signature_file_text);
  if (!signature) return std::move(signature).error();
  return verify_minisign(data, *signature, *key);
}

}  // namespace platform::services::updater
