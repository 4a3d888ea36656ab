#pragma once

#include "platform/acl/manifest.h"

namespace dazo_device {

// The plugin's permission manifest, owner "dazo-device": allow/deny of each of
// its three commands; the set "default" grants the two capture commands, the
// set "storage" the volume listing.
platform::acl::Manifest device_manifest();

}  // namespace dazo_device
