#include "src/state/prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>
#include <utility>

#include "platform/base/text.h"
#include "platform/base/unique_fd.h"
#include "platform/paths/app_dirs.h"

namespace dazo_desktop::state {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefsFileName = "desktop.json";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// SAX reader of the record: an object with "theme" and "last_path" (each a
// string or null, other keys ignored, no key twice) or an array of at most two
// such values. It builds no tree, so deep nesting in ignored values is cheap.
class PrefsReader {
 public:
  using json = nlohmann::json;

  bool null() { return scalar(std::nullopt, true); }
  bool boolean(bool) { return scalar(std::nullopt, false); }
  bool number_integer(json::number_integer_t) { return scalar(std::nullopt, false); }
  bool number_unsigned(json::number_unsigned_t) { return scalar(std::nullopt, false); }
  bool number_float(json::number_float_t, const json::string_t&) { return scalar(std::nullopt, false); }
  bool string(json::string_t& value) { return scalar(std::move(value), true); }
  bool binary(json::binary_t&) { return false; }

  bool start_object(std::size_t) { return open(Root::object); }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Root::array); }
  bool end_array() { return close(); }

  bool key(json::string_t& name) {
    if (depth_ != 1) return true;
    if (!keys_.insert(name).second) return false;
    if (name == "theme") {
      field_ = &prefs_.theme;
    } else if (name == "last_path") {
      field_ = &prefs_.last_path;
    } else {
      field_ = nullptr;
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) { return false; }

  Prefs take() { return std::move(prefs_); }

 private:
  enum class Root { none, object, array };

  // The field the next value at depth 1 goes to; nullptr for an ignored key.
  // Fails when an array already holds two values.
  bool slot(std::optional<std::string>** target) {
    if (root_ == Root::object) {
      *target = field_;
      return true;
    }
    if (index_ >= 2) return false;
    *target = index_++ == 0 ? &prefs_.theme : &prefs_.last_path;
    return true;
  }

  bool scalar(std::optional<std::string> value, bool string_or_null) {
    if (depth_ == 0) return false;  // the file holds a bare scalar
    if (depth_ > 1) return true;    // inside an ignored value
    std::optional<std::string>* target = nullptr;
    if (!slot(&target)) return false;
    if (target == nullptr) return true;
    if (!string_or_null) return false;
    *target = std::move(value);
    return true;
  }

  bool open(Root kind) {
    if (depth_ == 0) {
      root_ = kind;
    } else if (depth_ == 1) {
      std::optional<std::string>* target = nullptr;
      if (!slot(&target) || target != nullptr) return false;
    }
    ++depth_;
    return true;
  }

  bool close() {
    --depth_;
    return true;
  }

  Root root_ = Root::none;
  int depth_ = 0;
  std::set<std::string, std::less<>> keys_;
  std::optional<std::string>* field_ = nullptr;
  std::size_t index_ = 0;
  Prefs prefs_;
};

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

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Written and flushed to disk before it may replace the real file, so a crash
// never leaves "desktop.json" empty or torn.
bool write_flushed(const fs::path& path, std::string_view text) {
  platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd) return false;
  if (!write_all(fd.get(), text)) return false;
  if (::fsync(fd.get()) != 0) return false;
  return ::close(fd.release()) == 0;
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
  // The JSON library would skip a byte-order mark and stop at a NUL byte; the
  // file format allows neither.
  if (text.starts_with(kUtf8Bom) || text.find('\0') != std::string_view::npos ||
      !platform::is_valid_utf8(text)) {
    return {};
  }
  try {
    PrefsReader reader;
    if (!nlohmann::json::sax_parse(text, &reader, nlohmann::json::input_format_t::json, true, false)) {
      return {};
    }
    return reader.take();
  } catch (const std::exception&) {
    return {};
  }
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

void save_prefs(const std::optional<fs::path>& prefs_path, const Prefs& prefs) {
  if (!prefs_path) return;
  const fs::path parent = prefs_path->parent_path();
  if (!parent.empty()) {
    std::error_code ignored;
    fs::create_directories(parent, ignored);  // mode 0777 less the umask
  }
  auto text = prefs_to_json(prefs);
  if (!text) return;
  const fs::path temp = temp_save_path(*prefs_path);
  if (!write_flushed(temp, *text)) return;
  if (::rename(temp.c_str(), prefs_path->c_str()) != 0) return;
  flush_directory(parent);
}

}  // namespace dazo_desktop::state
