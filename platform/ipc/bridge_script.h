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
// For a message too large to evaluate inline: the page fetches it by token.
std::string pulled_delivery_script(std::string_view global_name, uint64_t channel_id, std::string_view token,
                                   bool raw);

// Script evaluation of large texts leaks memory in the engine, so anything
// larger than this travels as the body of a fetch instead.
inline constexpr size_t kInlineMessageLimit = 32 * 1024;

}  // namespace platform::ipc
