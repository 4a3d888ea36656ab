#include "platform/acl/capability.h"

#include <string>
#include <utility>

#include "platform/acl/identifier.h"
#include "platform/base/fatal.h"
#include "platform/ipc/json_intake.h"

namespace platform::acl {
namespace {

using nlohmann::json;

Error bad(std::string_view what) { return make_error("invalid capability: " + std::string(what)); }

Result<std::vector<std::string>> string_list(const json& object, const char* key) {
  std::vector<std::string> out;
  auto it = object.find(key);
  if (it == object.end()) return out;
  if (!it->is_array()) return bad(std::string("\"") + key + "\" must be a list of strings");
  for (const auto& item : *it) {
    if (!item.is_string()) return bad(std::string("\"") + key + "\" must be a list of strings");
    out.push_back(item.get<std::string>());
  }
  return out;
}

}  // namespace

void require_valid_permission_identifier(std::string_view identifier) {
  if (!is_valid_permission_identifier(identifier)) {
    platform::fatal("invalid permission identifier '" + std::string(identifier) + "'");
  }
}

Result<Capability> capability_from_json(const json& value) {
  if (!value.is_object()) return bad("not a JSON object");
  static constexpr std::string_view kKeys[] = {"identifier", "description", "windows",   "webviews",
                                               "local",      "remote",      "platforms", "permissions"};
  for (const auto& [key, _] : value.items()) {
    bool known = false;
    for (auto k : kKeys) known = known || key == k;
    if (!known) return bad("unknown key \"" + key + "\"");
  }

  Capability c;
  auto id = value.find("identifier");
  if (id == value.end() || !id->is_string() || id->get<std::string>().empty()) {
    return bad("\"identifier\" must be a non-empty string");
  }
  c.identifier = id->get<std::string>();

  if (auto d = value.find("description"); d != value.end()) {
    if (!d->is_string()) return bad("\"description\" must be a string");
    c.description = d->get<std::string>();
  }
  if (auto l = value.find("local"); l != value.end()) {
    if (!l->is_boolean()) return bad("\"local\" must be true or false");
    c.local = l->get<bool>();
  }
  if (auto r = value.find("remote"); r != value.end()) {
    if (!r->is_object() || r->size() != 1 || !r->contains("urls")) {
      return bad("\"remote\" must be an object with \"urls\" only");
    }
    auto urls = string_list(*r, "urls");
    if (!urls.ok()) return std::move(urls).error();
    c.remote_urls = std::move(*urls);
  }

  auto windows = string_list(value, "windows");
  if (!windows.ok()) return std::move(windows).error();
  c.windows = std::move(*windows);
  auto webviews = string_list(value, "webviews");
  if (!webviews.ok()) return std::move(webviews).error();
  c.webviews = std::move(*webviews);
  if (value.contains("platforms")) {
    auto platforms = string_list(value, "platforms");
    if (!platforms.ok()) return std::move(platforms).error();
    c.platforms = std::move(*platforms);
  }

  if (!value.contains("permissions")) return bad("\"permissions\" is required");
  auto permissions = string_list(value, "permissions");
  if (!permissions.ok()) return std::move(permissions).error();
  for (const auto& p : *permissions) require_valid_permission_identifier(p);
  c.permissions = std::move(*permissions);
  return c;
}

Result<Capability> parse_capability(std::string_view json_text) {
  auto value = ipc::take_json(json_text);
  if (!value.ok()) return bad(value.error().message);
  return capability_from_json(*value);
}

CapabilityBuilder::CapabilityBuilder(std::string identifier) { c_.identifier = std::move(identifier); }

CapabilityBuilder& CapabilityBuilder::description(std::string text) {
  c_.description = std::move(text);
  return *this;
}

CapabilityBuilder& CapabilityBuilder::window(std::string pattern) {
  c_.windows.push_back(std::move(pattern));
  return *this;
}

CapabilityBuilder& CapabilityBuilder::webview(std::string pattern) {
  c_.webviews.push_back(std::move(pattern));
  return *this;
}

CapabilityBuilder& CapabilityBuilder::local(bool covers_local_pages) {
  c_.local = covers_local_pages;
  return *this;
}

CapabilityBuilder& CapabilityBuilder::remote(std::string url_pattern) {
  c_.remote_urls.push_back(std::move(url_pattern));
  return *this;
}

CapabilityBuilder& CapabilityBuilder::platform(std::string name) {
  if (!c_.platforms) c_.platforms.emplace();
  c_.platforms->push_back(std::move(name));
  return *this;
}

CapabilityBuilder& CapabilityBuilder::permission(std::string identifier) {
  require_valid_permission_identifier(identifier);
  c_.permissions.push_back(std::move(identifier));
  return *this;
}

Capability CapabilityBuilder::build() const { return c_; }

}  // namespace platform::acl
