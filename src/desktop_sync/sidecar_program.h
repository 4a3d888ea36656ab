#pragma once

#include <string>
#include <string_view>

namespace dazo_desktop::desktop_sync {

inline constexpr std::string_view kSidecarName = "dazo-sync";

// Where the sync sidecar is: the bytes handed to exec (a bare name is looked
// up on the search path) and the same path as text for messages.
struct SidecarProgram {
  std::string file;
  std::string display;
};

// "dazo-sync" in the directory of the given executable path; the bare name
// when the path has no parent directory.
SidecarProgram sidecar_program_for_executable(std::string_view executable);

// The sidecar beside the running executable.
SidecarProgram sync_sidecar_program();

// The sidecar's path as text (bytes that are not UTF-8 shown as U+FFFD).
std::string sync_sidecar_path();

}  // namespace dazo_desktop::desktop_sync
