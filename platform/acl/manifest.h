#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::acl {

// One permission: the commands it grants and the commands it refuses.
struct Permission {
  std::string name;  // a valid name (identifier.h), unique within its manifest
  std::string description;
  std::vector<std::string> allow;  // command names as the owner knows them
  std::vector<std::string> deny;
};

// A named list of permissions of the same manifest. The set "default" is what
// "<owner>:default" grants.
struct PermissionSet {
  std::string name;
  std::string description;
  std::vector<std::string> permissions;  // names of permissions of this manifest
};

// Everything one owner declares: the application (owner kAppOwner), a plugin
// (owner = plugin name) or a core service (owner "core:<service>").
struct Manifest {
  std::string owner;
  std::vector<Permission> permissions;
  std::vector<PermissionSet> sets;
};

// A permission that grants exactly `command`, and one that refuses it, named
// allow_identifier(command) / deny_identifier(command).
Permission allow_permission(std::string_view command);
Permission deny_permission(std::string_view command);

// The key a command is called by: the application's commands by their plain
// name, every other owner's as "plugin:<plugin>|<command>", where a core
// service "core:<service>" is the plugin <service>.
std::string command_key(std::string_view owner, std::string_view command);

}  // namespace platform::acl
