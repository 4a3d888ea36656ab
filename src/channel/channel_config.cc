#include "src/channel/channel_config.h"

#include "platform/base/fatal.h"
#include "src/config/build_config.h"
#include "src/config/overrides.h"

namespace dazo_desktop::channel {

platform::Result<ChannelConfig> make_channel_config(std::string_view home_text, std::string auth_host,
                                                    ReleaseChannel channel) {
  while (!home_text.empty() && home_text.back() == '/') home_text.remove_suffix(1);
  auto home = platform::url::parse(home_text);
  if (!home) return std::move(home).error();
  return ChannelConfig{std::move(home).value(), std::move(auth_host), channel};
}

ChannelConfig current_channel_config() {
  auto channel = channel_from_text(config::build::kChannel);
  if (!channel) platform::fatal(std::string("unknown release channel ") + config::build::kChannel);
  auto made = make_channel_config(config::build_value("DAZO_HOME_URL", config::build::kHomeUrl),
                                  config::build_value("DAZO_AUTH_HOST", config::build::kAuthHost), *channel);
  if (!made) platform::fatal("DAZO desktop home is a URL: " + made.message());
  return std::move(made).value();
}

}  // namespace dazo_desktop::channel
