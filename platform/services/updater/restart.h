#pragma once

#include <string>
#include <vector>

#include "platform/base/result.h"

namespace platform::updater {

// The file to replace and start again: the file APPIMAGE names when that
// variable is set (the running program is then a mounted image), else the
// running executable, both with symbolic links resolved.
Result<std::string> running_program_path();

// This process's argument vector as the kernel keeps it.
Result<std::vector<std::string>> own_arguments();

// Replaces the process image with `path`, given the original arguments. Every
// descriptor above standard error is marked close-on-exec first, so nothing
// held open (a listening socket) leaks into the new image. Never returns: a
// failure is fatal.
[[noreturn]] void exec_program(const std::string& path);

}  // namespace platform::updater
