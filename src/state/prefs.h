#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace dazo_desktop::state {

// The user's preferences as kept in "desktop.json". Both fields absent is the
// empty record.
struct Prefs {
  std::optional<std::string> theme;
  std::optional<std::string> last_path;

  bool operator==(const Prefs&) const = default;
};

// "desktop.json" in the application's configuration directory; empty when
// there is no such directory.
std::optional<std::filesystem::path> prefs_file_path(std::string_view identifier);

// A larger "desktop.json" is not read: the record is two short texts.
inline constexpr std::size_t kMaxPrefsFileSize = std::size_t{16} << 20;

// Reads the file leniently: a missing, unreadable or invalid file gives the
// empty record, never a partial one; so does anything but a regular file (a
// link to one is followed) and a file larger than kMaxPrefsFileSize.
Prefs load_prefs(const std::optional<std::filesystem::path>& path);

// The parsing half of load_prefs, on the whole text of the file.
Prefs parse_prefs(std::string_view text);

// The four-line written form. Fails only for text that is not valid UTF-8.
platform::Result<std::string> prefs_to_json(const Prefs& prefs);

// Where a save writes before it renames over `path`: the extension of the last
// component replaced by "json.tmp".
std::filesystem::path temp_save_path(const std::filesystem::path& path);

// Writes `prefs` to `prefs_path` through its temporary file, creating missing
// parent directories. The caller holds the preferences lock, so saves never
// interleave. A failed save leaves the file's old content and says why.
platform::Status save_prefs(const std::optional<std::filesystem::path>& prefs_path, const Prefs& prefs);

}  // namespace dazo_desktop::state
