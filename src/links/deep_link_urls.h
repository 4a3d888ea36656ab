#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace dazo_desktop::links {

// The links of one deep-link announcement in their normalised form, or
// nothing when the announcement is not a clean array of URL texts.
std::optional<std::vector<std::string>> deep_link_urls(const nlohmann::json& payload);

}  // namespace dazo_desktop::links
