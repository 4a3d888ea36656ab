// Compiles: every module's public headers are reachable from a file linking all.
#include "device/plugin/device_plugin.h"
#include "platform/url/url.h"
#include "src/desktop_sync/desktop_sync.h"
