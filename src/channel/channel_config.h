#pragma once

#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/url/url.h"
#include "src/channel/release_channel.h"

namespace dazo_desktop::channel {

// The build's channel and its fixed addresses; made once at start.
struct ChannelConfig {
  platform::url::Url home_url;
  std::string auth_host;
  ReleaseChannel channel = ReleaseChannel::Dev;
};

// Trailing "/" characters are dropped before parsing; the parser then gives a
// bare host the path "/".
platform::Result<ChannelConfig> make_channel_config(std::string_view home_text, std::string auth_host,
                                                    ReleaseChannel channel);

// The build's own record; a home address that does not parse ends the program.
ChannelConfig current_channel_config();

}  // namespace dazo_desktop::channel
