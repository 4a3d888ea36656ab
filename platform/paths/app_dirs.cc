#include "platform/paths/app_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace platform::paths {
namespace {

namespace fs = std::filesystem;

// Only absolute values count: a relative one would make the location depend
// on the working directory of whoever started the program.
std::optional<fs::path> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return fs::path(value);
}

std::optional<fs::path> passwd_home() {
  long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 4096);
  for (;;) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
      return std::nullopt;
    }
    return fs::path(found->pw_dir);
  }
}

std::optional<fs::path> home_dir() {
  if (auto home = absolute_env("HOME")) return home;
  return passwd_home();
}

std::optional<fs::path> base_dir(const char* variable, const fs::path& under_home) {
  if (auto dir = absolute_env(variable)) return dir;
  if (auto home = home_dir()) return *home / under_home;
  return std::nullopt;
}

// Joining an absolute or multi-component name would leave the base directory.
bool is_plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace

std::optional<fs::path> app_config_dir(std::string_view identifier) {
  if (!is_plain_name(identifier)) return std::nullopt;
  auto base = base_dir("XDG_CONFIG_HOME", ".config");
  if (!base) return std::nullopt;
  return *base / fs::path(std::string(identifier));
}

std::optional<fs::path> app_data_home() { return base_dir("XDG_DATA_HOME", fs::path(".local") / "share"); }

}  // namespace platform::paths
