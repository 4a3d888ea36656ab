#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/result.h"
#include "platform/url/url.h"

namespace platform::services::deep_link {

// The schemes of the plugin's settings ({"desktop": {"schemes": [...]}}), in
// lower case; entries that are no scheme name are left out.
std::vector<std::string> configured_schemes(const nlohmann::json& settings);

// The link a launch carries: exactly one argument after the program path,
// valid UTF-8, parsing as a URL of one of the schemes.
std::optional<url::Url> link_argument(const std::vector<std::string>& args,
                                      const std::vector<std::string>& schemes);

// The desktop entry that names the program as the handler of the schemes.
// Fails for a program path the entry's Exec line cannot carry.
Result<std::string> handler_entry(const std::string& name, const std::string& program,
                                  const std::vector<std::string>& schemes);

// The program path quoted as one argument of an Exec line (before the entry's
// own value escaping).
Result<std::string> exec_argument(const std::string& program);

}  // namespace platform::services::deep_link
