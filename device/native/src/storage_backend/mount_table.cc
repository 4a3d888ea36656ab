#include "device/native/src/storage_backend/mount_table.h"

#include "platform/base/text.h"

namespace dazo_device {

namespace {

int octal_digit(char c) { return c >= '0' && c <= '7' ? c - '0' : -1; }

// Reads digits as an unsigned 8-bit number the way a plain number parser
// does: all digits, or "+" and one digit fewer; nothing above 255.
std::optional<unsigned> parse_u8(std::string_view digits, int base, int (*digit)(char)) {
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : digits) {
    int d = digit(c);
    if (d < 0) return std::nullopt;
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
  }
  if (value > 255) return std::nullopt;
  return value;
}

}  // namespace

std::string unescape_mount_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '\\') {
      out.push_back(c);
      ++i;
      continue;
    }
    const std::string_view rest = text.substr(i + 1);
    if (!rest.empty() && rest[0] == 'x') {
      if (rest.size() >= 3) {
        if (std::optional<unsigned> v = parse_u8(rest.substr(1, 2), 16, platform::hex_digit_value)) {
          platform::append_utf8(out, static_cast<char32_t>(*v));
          i += 4;
          continue;
        }
      }
    } else if (rest.size() >= 3) {
      if (std::optional<unsigned> v = parse_u8(rest.substr(0, 3), 8, octal_digit)) {
        platform::append_utf8(out, static_cast<char32_t>(*v));
        i += 4;
        continue;
      }
    }
    // Not an escape: keep the backslash and read on right after it.
    out.push_back('\\');
    ++i;
  }
  return out;
}

std::optional<MountEntry> parse_mount_line(std::string_view line) {
  std::vector<std::string_view> fields = platform::split_unicode_whitespace(line);
  if (fields.size() < 4) return std::nullopt;
  return MountEntry{unescape_mount_text(fields[0]), unescape_mount_text(fields[1]), std::string(fields[2]),
                    std::string(fields[3])};
}

bool is_network_fs_type(std::string_view fs_type) {
  return fs_type == "nfs" || fs_type == "nfs4" || fs_type == "cifs" || fs_type == "smb3" ||
         fs_type == "fuse.sshfs";
}

bool options_writable(std::string_view options) {
  for (;;) {
    size_t comma = options.find(',');
    if (options.substr(0, comma) == "rw") return true;
    if (comma == std::string_view::npos) return false;
    options.remove_prefix(comma + 1);
  }
}

}  // namespace dazo_device
