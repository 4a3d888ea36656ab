#include "src/desktop_sync/sidecar_program.h"

#include <unistd.h>

#include <optional>

#include "platform/base/text.h"

namespace dazo_desktop::desktop_sync {
namespace {

std::optional<std::string> running_executable() {
  std::string path(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) < path.size()) {
      path.resize(static_cast<std::size_t>(n));
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace

SidecarProgram sidecar_program_for_executable(std::string_view executable) {
  // Trailing separators name the same file; "/" alone has no parent.
  while (executable.size() > 1 && executable.ends_with('/')) executable.remove_suffix(1);
  const std::size_t slash = executable.rfind('/');
  if (executable.empty() || executable == "/" || slash == std::string_view::npos) {
    return {std::string(kSidecarName), std::string(kSidecarName)};
  }
  std::string file(executable.substr(0, slash + 1));
  file += kSidecarName;
  SidecarProgram program{file, platform::lossy_utf8(file)};
  return program;
}

SidecarProgram sync_sidecar_program() {
  const std::optional<std::string> executable = running_executable();
  return sidecar_program_for_executable(executable ? *executable : std::string());
}

std::string sync_sidecar_path() { return sync_sidecar_program().display; }

}  // namespace dazo_desktop::desktop_sync
