// Any bytes a peer sends on the single-instance socket give a launch, an
// error or "not yet whole", never a crash or a hang; a launch that was read
// encodes back to exactly the bytes it was read from, and a frame is whole at
// once or never: a prefix of it reads as not yet whole.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "platform/services/single_instance/launch_message.h"

namespace si = platform::services::single_instance;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view sent(reinterpret_cast<const char*>(data), size);
  auto parsed = si::parse_launch(sent);
  if (auto* launch = std::get_if<si::Launch>(&parsed)) {
    const std::string again = si::encode_launch(*launch);
    if (sent.substr(0, again.size()) != again) std::abort();
    if (!again.empty() &&
        !std::holds_alternative<si::FrameIncomplete>(si::parse_launch(sent.substr(0, again.size() - 1))))
      std::abort();
  }
  return 0;
}
