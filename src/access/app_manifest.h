#pragma once

#include <string_view>
#include <vector>

#include "platform/acl/manifest.h"

namespace dazo_desktop::access {

// The shell's 25 page commands.
const std::vector<std::string_view>& shell_commands();

// The shell's own manifest: "allow-" and "deny-" of every shell command, no sets.
platform::acl::Manifest app_manifest();

}  // namespace dazo_desktop::access
