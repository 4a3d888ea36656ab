// Release manifests from an update feed: no input crashes the reader, and
// what it accepts holds an https address and a semantic version.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/semver/semver.h"
#include "platform/services/updater/release_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto release = platform::services::updater::parse_release_manifest(input, "linux-x86_64");
  if (release) {
    if (!platform::services::updater::check_https_url(release->url, "url")) __builtin_trap();
    if (!platform::semver::parse(release->version_text)) __builtin_trap();
    if (release->signature.empty()) __builtin_trap();
  }
  platform::services::updater::is_rfc3339_date_time(input);
  return 0;
}
