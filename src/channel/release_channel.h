#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace dazo_desktop::channel {

enum class ReleaseChannel : uint8_t { Stable = 0, Preview = 1, Dev = 2 };

std::string_view channel_text(ReleaseChannel channel);
std::optional<ReleaseChannel> channel_from_text(std::string_view text);

}  // namespace dazo_desktop::channel
