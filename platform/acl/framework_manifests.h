#pragma once

#include <vector>

#include "platform/acl/manifest.h"

namespace platform::acl {

// The manifests of the framework's own services, for the commands a shell can
// grant its pages: "core:event", "core:window", "deep-link" and "opener".
std::vector<Manifest> framework_manifests();

}  // namespace platform::acl
