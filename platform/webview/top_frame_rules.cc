#include "platform/webview/top_frame_rules.h"

#include <nlohmann/json.hpp>
#include <string_view>

namespace platform::webview {
namespace {

std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (std::string_view(".*+?()[]{}|^$\\").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

nlohmann::ordered_json top_frame_documents(const std::string& filter) {
  return {{"url-filter", filter},
          {"url-filter-is-case-sensitive", true},
          {"resource-type", {"document"}},
          {"load-context", {"top-frame"}}};
}

}  // namespace

std::vector<std::string> url_filters(const AddressScope& scope) {
  // A serialized web address always has a "/" after its host and port, and a
  // user name or password would come before the host, so anchoring on
  // "scheme://host" followed by ":digits/" or "/" cannot match a look-alike.
  const std::string start = "^" + escaped(scope.scheme) + "://" + escaped(scope.host);
  std::vector<std::string> hosts;
  if (scope.any_port) {
    hosts = {start + "/", start + ":[0-9]+/"};
  } else if (scope.port) {
    hosts = {start + ":" + std::to_string(*scope.port) + "/"};
  } else {
    hosts = {start + "/"};
  }
  if (scope.path_prefix.empty()) return hosts;
  const std::string rest = escaped(std::string_view(scope.path_prefix).substr(1));
  std::vector<std::string> filters;
  for (const auto& host : hosts) {
    filters.push_back(host + rest + "$");
    filters.push_back(host + rest + "[/?#]");
  }
  return filters;
}

std::string top_frame_rule_list(const std::vector<AddressScope>& scopes) {
  auto rules = nlohmann::ordered_json::array();
  rules.push_back({{"trigger", top_frame_documents("^https?://")}, {"action", {{"type", "block"}}}});
  for (const auto& scope : scopes)
    for (const auto& filter : url_filters(scope))
      rules.push_back(
          {{"trigger", top_frame_documents(filter)}, {"action", {{"type", "ignore-previous-rules"}}}});
  return rules.dump();
}

}  // namespace platform::webview
