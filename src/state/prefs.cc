#include "src/state/prefs.h"

#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "platform/base/atomic_write.h"
#include "platform/base/regular_file.h"
#include "platform/ipc/json_intake.h"
#include "platform/paths/app_dirs.h"

namespace dazo_desktop::state {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefsFileName = "desktop.json";

// A field of the record: a string, or null for none.
bool read_field(const nlohmann::json& value, std::optional<std::string>& field) {
  if (value.is_null()) return true;
  if (!value.is_string()) return false;
  field = value.get<std::string>();
  return true;
}

// The record as a JSON record reader takes it: an object whose "theme" and
// "last_path" are optional (other keys ignored), or an array of at most two
// values, the theme first. Any fault gives no record at all.
std::optional<Prefs> read_record(const nlohmann::json& value) {
  Prefs prefs;
  if (value.is_object()) {
    auto member = [&](const char* key, std::optional<std::string>& field) {
      auto it = value.find(key);
      return it == value.end() || read_field(*it, field);
    };
    if (!member("theme", prefs.theme) || !member("last_path", prefs.last_path)) return std::nullopt;
    return prefs;
  }
  if (!value.is_array() || value.size() > 2) return std::nullopt;
  if (value.size() > 0 && !read_field(value[0], prefs.theme)) return std::nullopt;
  if (value.size() > 1 && !read_field(value[1], prefs.last_path)) return std::nullopt;
  return prefs;
}

}  // namespace

std::optional<fs::path> prefs_file_path(std::string_view identifier) {
  auto dir = platform::paths::app_config_dir(identifier);
  if (!dir) return std::nullopt;
  return *dir / kPrefsFileName;
}

Prefs parse_prefs(std::string_view text) {
  // The intake refuses a byte-order mark, a NUL, a key given twice and
  // trailing text, and its parser takes only well-formed UTF-8.
  auto parsed = platform::ipc::take_json(text);
  if (!parsed.ok()) return {};
  return read_record(*parsed).value_or(Prefs{});
}

Prefs load_prefs(const std::optional<fs::path>& path) {
  if (!path) return {};
  auto text = platform::read_regular_file(*path, kMaxPrefsFileSize);
  if (!text) return {};
  return parse_prefs(*text);
}

platform::Result<std::string> prefs_to_json(const Prefs& prefs) {
  auto field = [](const std::optional<std::string>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
  };
  nlohmann::ordered_json record;
  record["theme"] = field(prefs.theme);
  record["last_path"] = field(prefs.last_path);
  try {
    return record.dump(2);
  } catch (const nlohmann::json::exception& e) {
    return platform::make_error(e.what());
  }
}

fs::path temp_save_path(const fs::path& path) {
  fs::path temp = path;
  temp.replace_extension("json.tmp");
  return temp;
}

platform::Status save_prefs(const std::optional<fs::path>& prefs_path, const Prefs& prefs) {
  if (!prefs_path) return {};
  const fs::path parent = prefs_path->parent_path();
  if (!parent.empty()) {
    std::error_code ignored;
    fs::create_directories(parent, ignored);  // mode 0777 less the umask
  }
  auto text = prefs_to_json(prefs);
  if (!text) return text.error();
  // Flushed before the rename, so a crash never leaves the file empty or torn.
  return platform::write_file_atomically(*prefs_path, temp_save_path(*prefs_path), *text, 0666);
}

}  // namespace dazo_desktop::state
