#include "src/bridge/boot_replies.h"

#include "src/window/navigation.h"

namespace dazo_desktop::bridge {
namespace {
constexpr const char* kPageVersion = "0.9.0";
constexpr size_t kMaxRouteBytes = 2048;
}  // namespace

nlohmann::ordered_json boot_reply(state::Desktop& desktop) {
  auto prefs = state::prefs_snapshot(desktop);
  const platform::url::Url address =
      prefs.last_path ? window::resolve_route_url(desktop.home_url(), *prefs.last_path) : desktop.home_url();
  nlohmann::ordered_json reply;
  reply["channel"] = std::string(channel::channel_text(desktop.channel()));
  reply["platform"] = "linux";
  reply["version"] = kPageVersion;
  reply["url"] = address.href();
  reply["origin"] = desktop.home_url().origin().ascii_serialization();
  reply["theme"] = prefs.theme.value_or("light");
  return reply;
}

nlohmann::ordered_json desktop_info_reply(const state::Desktop& desktop) {
  nlohmann::ordered_json reply;
  reply["channel"] = std::string(channel::channel_text(desktop.channel()));
  reply["platform"] = "linux";
  reply["version"] = kPageVersion;
  reply["home"] = desktop.home_url().href();
  reply["updater"] = true;
  return reply;
}

std::optional<std::string> route_to_remember(const std::string& path, const std::string& base) {
  if (path.empty() || path.front() != '/') return std::nullopt;
  if (path != "/" && (path.rfind("//", 0) == 0 || path.size() > kMaxRouteBytes)) return std::nullopt;
  std::string route = path;
  if (!base.empty() && route.rfind(base, 0) == 0) route.erase(0, base.size());
  if (route.rfind("/auth", 0) == 0 || route.rfind("/login", 0) == 0) return std::nullopt;
  return route;
}

}  // namespace dazo_desktop::bridge
