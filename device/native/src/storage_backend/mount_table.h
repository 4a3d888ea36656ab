#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dazo_device {

// Replaces the mount table's escapes: a backslash and "x" with two hex
// digits, or a backslash and three octal digits (at most 377), stand for the
// character of that code (U+0000 to U+00FF, written as UTF-8). Any other
// backslash stays as written.
std::string unescape_mount_text(std::string_view text);

// The first four fields of one mount table line; device and mount point unescaped.
struct MountEntry {
  std::string device;
  std::string mount_point;
  std::string fs_type;
  std::string options;

  bool operator==(const MountEntry&) const = default;
};

// Fields are split at runs of Unicode white space; a line with fewer than
// four gives nothing. The text must be valid UTF-8.
std::optional<MountEntry> parse_mount_line(std::string_view line);

// nfs, nfs4, cifs, smb3 and fuse.sshfs, exactly.
bool is_network_fs_type(std::string_view fs_type);

// Whether the comma-separated options hold exactly "rw".
bool options_writable(std::string_view options);

}  // namespace dazo_device
