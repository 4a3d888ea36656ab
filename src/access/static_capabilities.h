#pragma once

#include <string_view>
#include <vector>

#include "platform/acl/capability.h"

namespace dazo_desktop::access {

// capabilities/default.json as built into the program.
std::string_view default_capability_json();

// The capabilities of the configuration: only "default". The file is part of
// the program, so one that does not parse is a broken constant and fatal.
std::vector<platform::acl::Capability> static_capabilities();

}  // namespace dazo_desktop::access
