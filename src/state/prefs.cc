#include "src/state/prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "platform/base/unique_fd.h"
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

std::optional<std::string> read_whole_file(const fs::path& path) {
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  std::string text;
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return text;
    text.append(buffer, static_cast<size_t>(n));
  }
}

platform::Error os_error(const std::string& what, const fs::path& path) {
  return platform::make_error(what + " " + path.string() + ": " +
                              std::error_code(errno, std::generic_category()).message());
}

platform::Status write_all(int fd, std::string_view data, const fs::path& path) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return os_error("cannot write", path);
    if (n == 0) return platform::make_error("cannot write " + path.string() + ": nothing was written");
    data.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

// Written and flushed to disk before it may replace the real file, so a crash
// never leaves "desktop.json" empty or torn.
platform::Status write_flushed(const fs::path& path, std::string_view text) {
  platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd) return os_error("cannot open", path);
  if (auto written = write_all(fd.get(), text, path); !written) return written;
  if (::fsync(fd.get()) != 0) return os_error("cannot flush", path);
  if (::close(fd.release()) != 0) return os_error("cannot close", path);
  return {};
}

// Makes the rename itself durable.
void flush_directory(const fs::path& dir) {
  platform::UniqueFd fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) ::fsync(fd.get());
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
  auto text = read_whole_file(*path);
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
  const fs::path temp = temp_save_path(*prefs_path);
  if (auto written = write_flushed(temp, *text); !written) return written;
  if (::rename(temp.c_str(), prefs_path->c_str()) != 0) return os_error("cannot replace", *prefs_path);
  flush_directory(parent);
  return {};
}

}  // namespace dazo_desktop::state
