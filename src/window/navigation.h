#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/app/app.h"
#include "platform/url/url.h"
#include "src/channel/channel_config.h"

namespace dazo_desktop::window {

// The home address's path without its trailing "/" characters ("" for "/").
std::string home_base_path(const platform::url::Url& home);

// A page route joined under the home address; the home address itself when the
// route is unusable (empty, relative, or starting with "//").
platform::url::Url resolve_route_url(const platform::url::Url& home, std::string_view route);

// Whether a shell window may show the address: the shell's own pages, the
// workspace under its home address, and the channel's sign-in host.
bool is_navigation_allowed(const channel::ChannelConfig& config, const platform::url::Url& address);

// Navigation handler of every web view: refused addresses leave the shell.
bool guard_navigation(platform::app::App& app, const channel::ChannelConfig& config,
                      const platform::url::Url& address);

// New-window handler: allowed web addresses become extra shell windows, the rest
// go to the desktop; the web view itself never opens a window.
platform::webview::NewWindowAnswer handle_new_window_request(platform::app::App& app,
                                                             const channel::ChannelConfig& config,
                                                             const platform::url::Url& address);

void open_requested_window(platform::app::App& app, const platform::url::Url& address);

// Hands web, mail and phone addresses to the desktop; anything else is dropped.
void open_external_link(platform::app::App& app, const platform::url::Url& address);

bool is_outside_scheme(std::string_view scheme);

// The web addresses of is_navigation_allowed, for the web view's top-frame
// rules: the workspace under its home address, the sign-in host on any port,
// and the local asset host.
std::vector<platform::webview::AddressScope> top_frame_scopes(const channel::ChannelConfig& config);

// Whether a server of this origin may ask the user to sign in: the home
// origin and the sign-in host only.
bool may_ask_for_credentials(const channel::ChannelConfig& config, const platform::url::Url& origin);

// A download the page asked for goes to the desktop's browser when it is a
// web address; the shell itself never writes one.
void hand_over_download(platform::app::App& app, const platform::url::Url& address);

}  // namespace dazo_desktop::window
