#include "src/desktop_sync/sidecar_program.h"

#include "platform/base/text.h"
#include "platform/runtime/process.h"

namespace dazo_desktop::desktop_sync {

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
  // Beside the running file; an unlinked one (after an update) still names its directory.
  auto executable = platform::runtime::running_executable();
  return sidecar_program_for_executable(executable ? executable->path : std::string());
}

std::string sync_sidecar_path() { return sync_sidecar_program().display; }

}  // namespace dazo_desktop::desktop_sync
