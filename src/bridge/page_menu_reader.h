#pragma once

#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "src/bridge/page_menu.h"

namespace dazo_desktop::bridge {

// Reads the page's menu items the way a JSON record reader does: an item is
// an object with "id", "label" and "menu" (strings) and optional "chord" (list
// of strings) and "path" (string), null counting as absent, other keys
// ignored; or the same five as an array in that order. The first fault refuses
// the whole list; the error is the reason alone ("missing field `label`").
platform::Result<std::vector<SpecItem>> read_spec_items(const nlohmann::json& items);

// The same from JSON text taken through the JSON intake: a key given twice in
// any object is refused as a duplicate field, and so is nesting too deep.
platform::Result<std::vector<SpecItem>> parse_spec_items(std::string_view text);

}  // namespace dazo_desktop::bridge
