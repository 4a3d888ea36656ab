#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::webview {

// A set of web addresses: one scheme and host; the scheme's default port, one
// given port or any port; any path, or a path prefix ("/app" takes "/app" and
// "/app/..." but not "/apple").
struct AddressScope {
  std::string scheme;
  std::string host;
  std::optional<uint16_t> port;  // nullopt: the scheme's default port
  bool any_port = false;
  std::string path_prefix;  // "" for any path; else starts with "/" and has no trailing "/"
};

// The url-filter patterns that together match exactly the serialized
// addresses of the scope. WebKit's filters know no alternation, hence a list.
std::vector<std::string> url_filters(const AddressScope& scope);

// A WebKit content rule list that blocks every top-frame http(s) document
// load outside the scopes, before its request is sent.
std::string top_frame_rule_list(const std::vector<AddressScope>& scopes);

}  // namespace platform::webview
