#pragma once

#include <string>
#include <string_view>

namespace platform::ipc {

// The page side of the bridge, installed as `global_name` at document start in
// the main frame: invoke, Channel, listen and emit over the IPC scheme.
std::string bridge_script(std::string_view global_name, std::string_view ipc_scheme);

// The script the native side evaluates to hand a page one message.
std::string channel_delivery_script(std::string_view global_name, uint64_t channel_id, std::string_view json_text);
std::string raw_delivery_script(std::string_view global_name, uint64_t channel_id, std::string_view base64);

}  // namespace platform::ipc
