#pragma once

#include <string>
#include <string_view>

namespace platform::acl {

// The key of the application's own manifest; it is not a valid name, so no
// prefixed identifier can reach it by accident.
inline constexpr std::string_view kAppOwner = "__app-acl__";

// Permission identifiers.
//
// A name is one or more of the characters a-z, 0-9 and '-', neither beginning
// nor ending with '-'. A permission identifier is one of:
//   name                  a permission or set of the application itself
//   owner:name            one of a plugin's (owner is a name, e.g. "opener")
//   core:service:name     one of a core service's (service is a name)
// Three parts are accepted only when the first is "core"; anything else
// (upper case, '_', empty parts, more colons) is not an identifier.
bool is_valid_name(std::string_view name);
bool is_valid_permission_identifier(std::string_view identifier);

// "allow-" / "deny-" plus the command name with every '_' turned into '-':
// `start_dragging` -> "allow-start-dragging".
std::string allow_identifier(std::string_view command);
std::string deny_identifier(std::string_view command);

// Where a valid identifier points: the manifest owner and the name inside it.
// The application's own identifiers (no prefix) belong to kAppOwner.
struct PermissionRef {
  std::string owner;
  std::string name;
};
PermissionRef split_permission_identifier(std::string_view identifier);

}  // namespace platform::acl
