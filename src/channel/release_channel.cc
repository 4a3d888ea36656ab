#include "src/channel/release_channel.h"

namespace dazo_desktop::channel {

std::string_view channel_text(ReleaseChannel channel) {
  switch (channel) {
    case ReleaseChannel::Stable:
      return "stable";
    case ReleaseChannel::Preview:
      return "preview";
    case ReleaseChannel::Dev:
      return "dev";
  }
  return "dev";
}

std::optional<ReleaseChannel> channel_from_text(std::string_view text) {
  if (text == "stable") return ReleaseChannel::Stable;
  if (text == "preview") return ReleaseChannel::Preview;
  if (text == "dev") return ReleaseChannel::Dev;
  return std::nullopt;
}

}  // namespace dazo_desktop::channel
