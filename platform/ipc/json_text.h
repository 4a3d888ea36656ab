#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace platform::ipc {

// Appends the same compact text dump_json writes for `value`, without its
// per-character cost on long strings: text that needs no escaping is copied
// as it is, eight bytes checked at a time.
void append_json(std::string& out, const nlohmann::json& value);

}  // namespace platform::ipc
