/*
 * Writes a JSON value as compact text onto the end of a string. append_json walks objects and
 * arrays recursively and sends keys and string values through append_string, which copies runs of
 * plain text whole and escapes the rest. Numbers, binary values and strings that are not valid
 * UTF-8 go to dump_json, which keeps the output the same as the library's.
 */
#include "platform/ipc/json_text.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/base/text.h"
#include "platform/ipc/invoke.h"

namespace platform::ipc {
namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

// Subtracting one from a zero byte sets its high bit, and `~w` discards bytes that had it set
// already. A borrow can also mark the byte above a zero byte, so the result tells that there is
// one, not where.
constexpr bool has_zero_byte(uint64_t w) { return ((w - kOnes) & ~w & kHighs) != 0; }

// True when none of the eight bytes is non-ASCII, a control character, a
// quotation mark or a reverse solidus.
bool plain_word(const unsigned char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if (w & kHighs) return false;
  // Relies on the check above: with every byte below 0x80, 0x1f - 0x20 gives 0xff, high bit set,
  // while 0x7f - 0x20 gives 0x5f, high bit clear.
  if (((w - 0x2020202020202020ull) & kHighs) != 0) return false;  // some byte below 0x20
  return !has_zero_byte(w ^ (kOnes * '"')) && !has_zero_byte(w ^ (kOnes * '\\'));
}

void append_escape(std::string& out, unsigned char c) {
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default: {
      static constexpr char kHex[] = "0123456789abcdef";
      const char text[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
      out.append(text, sizeof text);
    }
  }
}

void append_string(std::string& out, std::string_view text) {
  // Where this string begins in `out`. If invalid UTF-8 turns up later, everything from here on,
  // opening quote included, is cut off and the library writes the whole string instead.
  const size_t mark = out.size();
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  out.push_back('"');
  // Bytes from plain_from up to i need no escape but are not copied yet. For `ab`, a newline and
  // `cd`, the newline causes `ab` and its escape to be appended, and `cd` follows after the loop.
  size_t plain_from = 0, i = 0;
  while (i < n) {
    if (n - i >= 8 && plain_word(p + i)) {
      i += 8;
      continue;
    }
    const unsigned char c = p[i];
    if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      const Utf8Step step = decode_utf8(text, i);
      if (!step.valid) {
        // Text that is not UTF-8 is rare: the library's own replacement rules decide.
        out.resize(mark);
        out += dump_json(nlohmann::json(std::string(text)));
        return;
      }
      i += step.length;
      continue;
    }
    out.append(text.data() + plain_from, i - plain_from);
    append_escape(out, c);
    plain_from = ++i;
  }
  out.append(text.data() + plain_from, n - plain_from);
  out.push_back('"');
}

}  // namespace

void append_json(std::string& out, const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::string:
      return append_string(out, value.get_ref<const std::string&>());
    case nlohmann::json::value_t::object: {
      out.push_back('{');
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out.push_back(',');
        first = false;
        append_string(out, it.key());
        out.push_back(':');
        append_json(out, it.value());
      }
      out.push_back('}');
      return;
    }
    case nlohmann::json::value_t::array: {
      out.push_back('[');
      bool first = true;
      for (const auto& element : value) {
        if (!first) out.push_back(',');
        first = false;
        append_json(out, element);
      }
      out.push_back(']');
      return;
    }
    case nlohmann::json::value_t::null:
      out += "null";
      return;
    case nlohmann::json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    default:  // numbers and binary values: short, and written exactly as the library writes them
      out += dump_json(value);
      return;
  }
}

}  // namespace platform::ipc
