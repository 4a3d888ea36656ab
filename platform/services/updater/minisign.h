#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace platform::services::updater {

// minisign files, as documented by the minisign project:
//
//   public key:  untrusted comment: <text>
//                Base64("Ed" || key id (8 bytes) || Ed25519 public key (32 bytes))
//
//   signature:   untrusted comment: <text>
//                Base64(algorithm (2 bytes) || key id (8 bytes) || signature (64 bytes))
//                trusted comment: <text>
//                Base64(Ed25519 signature over (signature || trusted comment text))
//
// Algorithm "Ed" signs the data itself; "ED" signs its BLAKE2b-512 digest
// (what minisign writes by default since 0.8).

using MinisignKeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false;  // "ED"
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view file_text);
Result<MinisignSignature> parse_minisign_signature(std::string_view file_text);

// The key id as minisign prints it: 16 upper-case hex digits.
std::string format_key_id(const MinisignKeyId& id);

// Succeeds only when the signature was made over `data` by `key` and its
// trusted comment is the one that was signed.
Status verify_minisign(std::span<const std::uint8_t> data, const MinisignSignature& signature,
                       const MinisignPublicKey& key);

// The same, from the two files' texts (not Base64).
Status verify_minisign(std::span<const std::uint8_t> data, std::string_view signature_file_text,
                       std::string_view public_key_file_text);

}  // namespace platform::services::updater
