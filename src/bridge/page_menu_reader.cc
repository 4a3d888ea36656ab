#include "src/bridge/page_menu_reader.h"

#include <array>
#include <optional>
#include <string>

#include "platform/ipc/json_intake.h"

namespace dazo_desktop::bridge {
namespace {

using nlohmann::json;
using platform::make_error;
using platform::Result;

constexpr const char* kRecord = "struct SpecItem";
constexpr const char* kRecordLength = "struct SpecItem with 5 elements";
constexpr size_t kFields = 5;

// How a value is named in a type error.
std::string unexpected(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "boolean `" + value.dump() + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case json::value_t::string:
      return "string " + value.dump(-1, ' ', false, json::error_handler_t::replace);
    case json::value_t::array:
      return "sequence";
    default:
      return "map";
  }
}

platform::Error invalid_type(const json& value, std::string_view expected) {
  return make_error("invalid type: " + unexpected(value) + ", expected " + std::string(expected));
}

platform::Error invalid_length(size_t length, std::string_view expected) {
  return make_error("invalid length " + std::to_string(length) + ", expected " + std::string(expected));
}

Result<std::string> read_text(const json& value) {
  if (!value.is_string()) return invalid_type(value, "a string");
  return value.get<std::string>();
}

Result<std::optional<std::string>> read_optional_text(const json& value) {
  if (value.is_null()) return std::optional<std::string>();
  auto text = read_text(value);
  if (!text) return std::move(text).error();
  return std::optional<std::string>(std::move(*text));
}

Result<std::optional<std::vector<std::string>>> read_optional_chord(const json& value) {
  if (value.is_null()) return std::optional<std::vector<std::string>>();
  if (!value.is_array()) return invalid_type(value, "a sequence");
  std::vector<std::string> keys;
  for (const json& key : value) {
    auto text = read_text(key);
    if (!text) return std::move(text).error();
    keys.push_back(std::move(*text));
  }
  return std::optional<std::vector<std::string>>(std::move(keys));
}

// Reads field i (0 id, 1 label, 2 menu, 3 chord, 4 path) into the item.
platform::Status read_field(size_t i, const json& value, SpecItem& item) {
  if (i < 3) {
    auto text = read_text(value);
    if (!text) return std::move(text).error();
    (i == 0 ? item.id : i == 1 ? item.label : item.menu) = std::move(*text);
  } else if (i == 3) {
    auto chord = read_optional_chord(value);
    if (!chord) return std::move(chord).error();
    item.chord = std::move(*chord);
  } else {
    auto path = read_optional_text(value);
    if (!path) return std::move(path).error();
    item.path = std::move(*path);
  }
  return {};
}

constexpr std::array<std::string_view, kFields> kFieldNames{"id", "label", "menu", "chord", "path"};

// The intake has refused a key given twice, so each field is met once, in the
// object's own key order.
Result<SpecItem> read_record(const json& object) {
  SpecItem item;
  std::array<bool, kFields> seen{};
  for (const auto& [key, value] : object.items()) {
    size_t i = 0;
    while (i < kFields && kFieldNames[i] != key) ++i;
    if (i == kFields) continue;  // not ours: ignored
    seen[i] = true;
    if (auto read = read_field(i, value, item); !read) return read.error();
  }
  for (size_t i = 0; i < 3; ++i)
    if (!seen[i]) return make_error("missing field `" + std::string(kFieldNames[i]) + "`");
  return item;
}

Result<SpecItem> read_tuple(const json& array) {
  SpecItem item;
  for (size_t i = 0; i < kFields; ++i) {
    if (i >= array.size()) return invalid_length(i, kRecordLength);
    if (auto read = read_field(i, array[i], item); !read) return read.error();
  }
  if (array.size() > kFields) return invalid_length(array.size(), "fewer elements in array");
  return item;
}

Result<SpecItem> read_item(const json& value) {
  if (value.is_array()) return read_tuple(value);
  if (!value.is_object()) return invalid_type(value, kRecord);
  return read_record(value);
}

}  // namespace

Result<std::vector<SpecItem>> read_spec_items(const json& items) {
  if (!items.is_array()) return invalid_type(items, "a sequence");
  std::vector<SpecItem> out;
  out.reserve(items.size());
  for (const json& value : items) {
    auto item = read_item(value);
    if (!item) return std::move(item).error();
    out.push_back(std::move(*item));
  }
  return out;
}

Result<std::vector<SpecItem>> parse_spec_items(std::string_view text) {
  auto parsed = platform::ipc::take_json(text);
  if (!parsed && parsed.error().fault == platform::ipc::JsonFault::syntax)
    return make_error("the menu items are not valid JSON");
  if (!parsed) return make_error(std::move(parsed).error().message);
  return read_spec_items(*parsed);
}

}  // namespace dazo_desktop::bridge
