#include "src/bridge/page_menu_reader.h"

#include <array>
#include <optional>
#include <set>
#include <string>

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

// keys: the object's keys in the order they were written, duplicates kept;
// the value of a repeated key is that of its first appearance.
Result<SpecItem> read_record(const json& object, const std::vector<std::string>& keys) {
  SpecItem item;
  std::array<bool, kFields> seen{};
  for (const std::string& key : keys) {
    size_t i = 0;
    while (i < kFields && kFieldNames[i] != key) ++i;
    if (i == kFields) continue;  // not ours: ignored
    if (seen[i]) return make_error("duplicate field `" + key + "`");
    seen[i] = true;
    if (auto read = read_field(i, object.at(key), item); !read) return read.error();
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

Result<SpecItem> read_item(const json& value, const std::vector<std::string>* written_keys) {
  if (value.is_array()) return read_tuple(value);
  if (!value.is_object()) return invalid_type(value, kRecord);
  if (written_keys) return read_record(value, *written_keys);
  std::vector<std::string> keys;
  for (const auto& [key, _] : value.items()) keys.push_back(key);
  return read_record(value, keys);
}

// written: for each item of the list, its keys as written (objects only).
Result<std::vector<SpecItem>> read_items(const json& items,
                                         const std::vector<std::vector<std::string>>* written) {
  if (!items.is_array()) return invalid_type(items, "a sequence");
  std::vector<SpecItem> out;
  out.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const std::vector<std::string>* keys = written && i < written->size() ? &(*written)[i] : nullptr;
    auto item = read_item(items[i], keys);
    if (!item) return std::move(item).error();
    out.push_back(std::move(*item));
  }
  return out;
}

}  // namespace

Result<std::vector<SpecItem>> read_spec_items(const json& items) { return read_items(items, nullptr); }

Result<std::vector<SpecItem>> parse_spec_items(std::string_view text) {
  // The parser keeps one value per key; this callback records each item's keys
  // in written order and keeps the first value of a repeated key.
  std::vector<std::vector<std::string>> written;
  std::vector<std::set<std::string>> seen;
  bool list = false;
  auto record = [&](int depth, json::parse_event_t event, json& parsed) -> bool {
    if (depth == 0 && event == json::parse_event_t::array_start) list = true;
    if (!list) return true;
    if (depth == 1 && (event == json::parse_event_t::object_start ||
                       event == json::parse_event_t::array_start || event == json::parse_event_t::value)) {
      written.emplace_back();
      seen.emplace_back();
    }
    if (depth == 2 && event == json::parse_event_t::key && !written.empty() && parsed.is_string()) {
      const auto& key = parsed.get_ref<const std::string&>();
      written.back().push_back(key);
      return seen.back().insert(key).second;
    }
    return true;
  };
  json items = json::parse(text.begin(), text.end(), record, false);
  if (items.is_discarded()) return make_error("the menu items are not valid JSON");
  return read_items(items, list ? &written : nullptr);
}

}  // namespace dazo_desktop::bridge
