#pragma once

#include <vector>

#include "platform/acl/authority.h"
#include "platform/acl/capability.h"
#include "platform/acl/manifest.h"
#include "platform/base/result.h"

namespace dazo_desktop::access {

// Everything access control is built from: the shell's, the device plugin's
// and the framework's manifests, and the static capabilities.
struct AccessRules {
  std::vector<platform::acl::Manifest> manifests;
  std::vector<platform::acl::Capability> capabilities;
};

AccessRules access_rules();

// The static authority resolved from access_rules(); "os-remote" is added to
// it later with add_capability().
platform::Result<platform::acl::Authority> build_authority();

}  // namespace dazo_desktop::access
