#include "src/state/prefs.h"

#include <exception>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>
#include <utility>

#include "platform/base/atomic_write.h"
#include "platform/base/regular_file.h"
#include "platform/paths/app_dirs.h"

namespace dazo_desktop::state {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefsFileName = "desktop.json";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Well-formed UTF-8 as Unicode defines it: no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  size_t i = 0;
  while (i < text.size()) {
    unsigned char lead = byte(i);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // range of the first continuation byte
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (text.size() - i < length) return false;
    if (byte(i + 1) < low || byte(i + 1) > high) return false;
    for (size_t k = 2; k < length; ++k) {
      if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return false;
    }
    i += length;
  }
  return true;
}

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

}  // namespace

std::optional<fs::path> prefs_file_path(std::string_view identifier) {
  auto dir = platform::paths::app_config_dir(identifier);
  if (!dir) return std::nullopt;
  return *dir / kPrefsFileName;
}

Prefs parse_prefs(std::string_view text) {
  // The JSON library would skip a byte-order mark and stop at a NUL byte; the
  // file format allows neither.
  if (text.starts_with(kUtf8Bom) || text.find('\0') != std::string_view::npos || !is_valid_utf8(text)) {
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

void save_prefs(const std::optional<fs::path>& prefs_path, const Prefs& prefs) {
  if (!prefs_path) return;
  const fs::path parent = prefs_path->parent_path();
  if (!parent.empty()) {
    std::error_code ignored;
    fs::create_directories(parent, ignored);  // mode 0777 less the umask
  }
  auto text = prefs_to_json(prefs);
  if (!text) return;
  // Flushed before the rename, so a crash never leaves the file empty or torn.
  (void)platform::write_file_atomically(*prefs_path, temp_save_path(*prefs_path), *text, 0666);
}

}  // namespace dazo_desktop::state
