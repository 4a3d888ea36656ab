#include "platform/ipc/json_intake.h"

#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace platform::ipc {
namespace {

using nlohmann::json;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Builds the value as the parser reads it. A key is inserted when it is read,
// so a repeat is found by one lookup in its own object: no object is scanned
// again when it ends, which keeps the work linear however many there are.
class Builder {
 public:
  bool null() { return put(json(nullptr)); }
  bool boolean(bool value) { return put(json(value)); }
  bool number_integer(json::number_integer_t value) { return put(json(value)); }
  bool number_unsigned(json::number_unsigned_t value) { return put(json(value)); }
  bool number_float(json::number_float_t value, const json::string_t&) { return put(json(value)); }
  bool string(json::string_t& value) { return put(json(std::move(value))); }
  bool binary(json::binary_t& value) { return put(json(std::move(value))); }

  bool start_object(std::size_t) { return open(json::value_t::object); }
  bool start_array(std::size_t) { return open(json::value_t::array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(json::string_t& name) {
    auto& members = open_.back()->get_ref<json::object_t&>();
    auto [member, inserted] = members.try_emplace(name);
    if (!inserted) return refuse(JsonFault::duplicate_key, "duplicate field `" + name + "`", name);
    slot_ = &member->second;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const json::exception& error) {
    // Keep the library's reason and place, without its "[json.exception.…] " tag.
    std::string_view why = error.what();
    if (auto tag = why.find("] "); why.starts_with("[json.exception.") && tag != why.npos)
      why.remove_prefix(tag + 2);
    return refuse(JsonFault::syntax, std::string(why));
  }

  JsonIntake finish(bool parsed) && {
    if (refusal_) return std::move(*refusal_);
    // The parser stops only through a refusal; if not, still no value.
    if (!parsed) return JsonRefusal{JsonFault::syntax, {}, "not valid JSON"};
    return std::move(root_);
  }

 private:
  // Where the next value goes: the root, the end of the open array, or the
  // member of the open object whose key was just read.
  json* place() {
    if (open_.empty()) return &root_;
    json& parent = *open_.back();
    if (parent.is_array()) return &parent.get_ref<json::array_t&>().emplace_back();
    return slot_;
  }

  bool put(json value) {
    *place() = std::move(value);
    return true;
  }

  bool open(json::value_t type) {
    if (open_.size() == kMaxJsonDepth)
      return refuse(JsonFault::too_deep, "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    json* container = place();
    *container = json(type);
    // Stable: the parent is not touched again until this one is closed.
    open_.push_back(container);
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  bool refuse(JsonFault fault, std::string message, std::string key = {}) {
    if (!refusal_) refusal_ = JsonRefusal{fault, std::move(key), std::move(message)};
    return false;
  }

  json root_;
  std::vector<json*> open_;
  json* slot_ = nullptr;
  std::optional<JsonRefusal> refusal_;
};

JsonRefusal refused(JsonFault fault, std::string message) {
  return JsonRefusal{fault, {}, std::move(message)};
}

}  // namespace

JsonIntake take_json(std::string_view text) {
  // The library ends its input at a NUL byte, which would hide whatever
  // follows from the checks for a repeated key and for trailing text.
  if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
    const auto at = static_cast<const char*>(nul) - text.data();
    return refused(JsonFault::nul_byte, "a NUL byte is not JSON text (byte " + std::to_string(at + 1) + ")");
  }
  // The library would skip one silently; JSON text has none.
  if (text.starts_with(kByteOrderMark))
    return refused(JsonFault::syntax, "a byte-order mark is not JSON text");
  Builder builder;
  const bool parsed = json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json,
                                      /*strict=*/true, /*ignore_comments=*/false);
  return std::move(builder).finish(parsed);
}

}  // namespace platform::ipc
