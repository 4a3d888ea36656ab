#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace platform::acl {

// Which pages, in which windows, get which permissions.
struct Capability {
  std::string identifier;
  std::string description;
  // Window-label patterns (label_pattern.h). A capability that lists no window
  // covers nothing.
  std::vector<std::string> windows;
  // Web-view label patterns; none listed covers every web view of a covered window.
  std::vector<std::string> webviews;
  // Covers the framework's own asset pages.
  bool local = true;
  // Remote pages covered, as remote_pattern.h patterns.
  std::vector<std::string> remote_urls;
  // Platforms the capability is in force on (e.g. "linux"); nullopt: all.
  std::optional<std::vector<std::string>> platforms;
  // Permission identifiers (identifier.h), in order.
  std::vector<std::string> permissions;
};

// Reads one capability from its JSON form:
//   {"identifier": "...", "description": "...", "windows": ["main"],
//    "webviews": [...], "local": true, "remote": {"urls": ["https://x.test/*"]},
//    "platforms": ["linux"], "permissions": ["allow-x", "owner:default"]}
// "identifier" and "permissions" are required, the rest optional ("local"
// defaults to true). An unknown key or a value of the wrong type is an error
// value; an invalid permission identifier is a programming error and fatal.
Result<Capability> capability_from_json(const nlohmann::json& value);
Result<Capability> parse_capability(std::string_view json_text);

// Builds a capability in code. permission() ends the program on an identifier
// that is not valid.
class CapabilityBuilder {
 public:
  explicit CapabilityBuilder(std::string identifier);

  CapabilityBuilder& description(std::string text);
  CapabilityBuilder& window(std::string pattern);
  CapabilityBuilder& webview(std::string pattern);
  CapabilityBuilder& local(bool covers_local_pages);
  CapabilityBuilder& remote(std::string url_pattern);
  CapabilityBuilder& platform(std::string name);
  CapabilityBuilder& permission(std::string identifier);

  Capability build() const;

 private:
  Capability c_;
};

// Ends the program with "invalid permission identifier '<id>'" unless valid.
void require_valid_permission_identifier(std::string_view identifier);

}  // namespace platform::acl
