#pragma once

#include <string>
#include <string_view>

namespace platform::ipc {

// The page side of the bridge, installed as `global_name` at document start in
// the main frame: invoke, Channel, listen and emit over the IPC scheme, and
// the document's stream of channel messages and events.
std::string bridge_script(std::string_view global_name, std::string_view ipc_scheme);

}  // namespace platform::ipc
