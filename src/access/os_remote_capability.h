#pragma once

#include "platform/acl/capability.h"
#include "platform/url/url.h"

namespace dazo_desktop::access {

// The run-time capability "os-remote": the home origin's pages and the shell's
// own pages in the windows "main" and "os-*" get the workspace's commands. The
// pattern covers the whole origin, whatever path the home address has.
platform::acl::Capability build_os_remote_capability(const platform::url::Origin& home_origin);

}  // namespace dazo_desktop::access
