// Semantic versions: parsing never fails badly, a parsed version prints back
// as the same text, and the order is antisymmetric.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/semver/semver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t split = input.find('\n');
  std::string_view first = input.substr(0, split);
  auto a = platform::semver::parse(first);
  if (a && a->to_string() != first) __builtin_trap();
  if (a && platform::semver::compare(*a, *a) != 0) __builtin_trap();
  if (split == std::string_view::npos) return 0;
  auto b = platform::semver::parse(input.substr(split + 1));
  if (a && b) {
    auto ab = platform::semver::compare(*a, *b);
    auto ba = platform::semver::compare(*b, *a);
    if ((ab < 0) != (ba > 0) || (ab == 0) != (ba == 0)) __builtin_trap();
  }
  return 0;
}
