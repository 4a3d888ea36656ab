#include "src/window/navigation.h"

#include "platform/app/schemes.h"
#include "platform/base/text.h"
#include "platform/runtime/main_thread.h"
#include "platform/services/opener/opener.h"
#include "src/window/window_builder.h"

namespace dazo_desktop::window {

using platform::url::Url;

std::string home_base_path(const Url& home) {
  std::string path = home.path();
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

Url resolve_route_url(const Url& home, std::string_view route) {
  std::string t(platform::trim_unicode_whitespace(route));
  if (t.empty() || t.front() != '/' || (t.size() > 1 && t.rfind("//", 0) == 0)) return home;
  const std::string base = home_base_path(home);
  if (!base.empty() && t != base && t.rfind(base + "/", 0) != 0) t = base + t;
  auto joined = platform::url::parse(t, &home);
  if (!joined) return home;
  return std::move(joined).value();
}

bool is_outside_scheme(std::string_view scheme) {
  return scheme == "tel" || scheme == "http" || scheme == "https" || scheme == "mailto";
}

bool is_navigation_allowed(const channel::ChannelConfig& config, const Url& address) {
  const auto scheme = address.scheme();
  if (scheme == "data" || scheme == "blob" || scheme == "about" || scheme == platform::app::kAssetScheme)
    return true;
  if (scheme != "http" && scheme != "https") return false;
  if (scheme == "http" && config.home_url.scheme() != "http") return false;
  const auto& host = address.host();
  if (host && *host == platform::app::kLocalAssetHost) return true;
  if (address.origin().same_origin(config.home_url.origin())) {
    const std::string base = home_base_path(config.home_url);
    const std::string path = address.path();
    if (base.empty() || path == base || path.rfind(base + "/", 0) == 0) return true;
  }
  return host && *host == config.auth_host;
}

bool guard_navigation(platform::app::App& app, const channel::ChannelConfig& config, const Url& address) {
  if (is_navigation_allowed(config, address)) return true;
  open_external_link(app, address);
  return false;
}

platform::webview::NewWindowAnswer handle_new_window_request(platform::app::App& app,
                                                             const channel::ChannelConfig& config,
                                                             const Url& address) {
  const auto scheme = address.scheme();
  if (is_navigation_allowed(config, address) && (scheme == "http" || scheme == "https")) {
    platform::runtime::post_to_main([&app, address] { open_requested_window(app, address); });
  } else {
    open_external_link(app, address);
  }
  return platform::webview::NewWindowAnswer::Deny;
}

void open_requested_window(platform::app::App& app, const Url& address) {
  (void)open_secondary_window(app, address.href());
}

std::vector<platform::webview::AddressScope> top_frame_scopes(const channel::ChannelConfig& config) {
  const auto& home = config.home_url;
  std::vector<platform::webview::AddressScope> scopes;
  if (home.host())
    scopes.push_back({std::string(home.scheme()), *home.host(), home.port(), false, home_base_path(home)});
  std::vector<std::string> schemes{"https"};
  if (home.scheme() == "http") schemes.push_back("http");
  for (const auto& scheme : schemes) {
    scopes.push_back({scheme, std::string(platform::app::kLocalAssetHost), std::nullopt, true, ""});
    scopes.push_back({scheme, config.auth_host, std::nullopt, true, ""});
  }
  return scopes;
}

bool may_ask_for_credentials(const channel::ChannelConfig& config, const Url& origin) {
  const auto scheme = origin.scheme();
  if (scheme != "http" && scheme != "https") return false;
  if (scheme == "http" && config.home_url.scheme() != "http") return false;
  if (origin.origin().same_origin(config.home_url.origin())) return true;
  return origin.host() && *origin.host() == config.auth_host;
}

void hand_over_download(platform::app::App& app, const Url& address) {
  const auto scheme = address.scheme();
  if (scheme == "http" || scheme == "https") open_external_link(app, address);
}

void open_external_link(platform::app::App&, const Url& address) {
  if (!is_outside_scheme(address.scheme())) return;
  (void)platform::services::opener::open_url(address.href());
}

}  // namespace dazo_desktop::window
