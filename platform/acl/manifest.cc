#include "platform/acl/manifest.h"

#include "platform/acl/identifier.h"

namespace platform::acl {

Permission allow_permission(std::string_view command) {
  return Permission{allow_identifier(command), {}, {std::string(command)}, {}};
}

Permission deny_permission(std::string_view command) {
  return Permission{deny_identifier(command), {}, {}, {std::string(command)}};
}

std::string command_key(std::string_view owner, std::string_view command) {
  if (owner == kAppOwner) return std::string(command);
  constexpr std::string_view kCore = "core:";
  if (owner.starts_with(kCore)) owner.remove_prefix(kCore.size());
  std::string key = "plugin:";
  key.append(owner);
  key.push_back('|');
  key.append(command);
  return key;
}

}  // namespace platform::acl
