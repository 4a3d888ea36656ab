#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::ipc {

// The page side of the bridge, installed as `global_name` at document start in
// the main frame: invoke, Channel, listen and emit over the IPC scheme, and
// the document's stream of channel messages and events. Calls of the
// `file_reply_commands`, whose answers are a file's bytes, go by fetch, which
// takes a long body faster; every other call by XMLHttpRequest, which takes a
// short one faster.
std::string bridge_script(std::string_view global_name, std::string_view ipc_scheme,
                          const std::vector<std::string>& file_reply_commands = {});

}  // namespace platform::ipc
