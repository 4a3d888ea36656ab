#include "src/access/static_capabilities.h"

#include <string>

#include "platform/base/fatal.h"

namespace dazo_desktop::access {

std::vector<platform::acl::Capability> static_capabilities() {
  auto parsed = platform::acl::parse_capability(default_capability_json());
  if (!parsed.ok()) platform::fatal("capabilities/default.json: " + parsed.message());
  std::vector<platform::acl::Capability> out;
  out.push_back(std::move(*parsed));
  return out;
}

}  // namespace dazo_desktop::access
