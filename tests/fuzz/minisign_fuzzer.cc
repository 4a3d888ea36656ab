// minisign key and signature files, and Base64: no input crashes the
// parsers, and a signature file is checked against a fixed key over fixed
// data (the seed corpus holds one that verifies).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/services/updater/base64.h"
#include "platform/services/updater/minisign.h"

namespace {

// A throwaway public key; the seed corpus holds signatures it made over kData.
constexpr std::string_view kPublicKey =
    "untrusted comment: minisign public key D67AF9AA77D5D724\n"
    "RWQk19V3qvl61oLGnaZRFgIx1Do7HebLmIvGgM3kxICz3POshAiL37MO\n";
constexpr std::string_view kData = "package";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::services::updater;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  (void)parse_minisign_public_key(input);
  auto signature = parse_minisign_signature(input);
  auto signed_data = std::span(reinterpret_cast<const std::uint8_t*>(kData.data()), kData.size());
  auto verified = verify_minisign(signed_data, input, kPublicKey);
  if (verified && !signature) __builtin_trap();
  (void)verify_minisign(std::span(data, size), input, input);

  if (auto decoded = base64_decode(input); decoded) {
    auto again = base64_decode(base64_encode(*decoded));
    if (!again || *again != *decoded) __builtin_trap();
  }
  return 0;
}
