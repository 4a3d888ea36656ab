#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/result.h"

namespace platform::runtime {

// This process's argument vector, program name first, exactly as the kernel
// holds it (/proc/self/cmdline): the bytes may be any but NUL. Read once.
const std::vector<std::string>& process_arguments();

// The working directory; absent when it cannot be read.
std::optional<std::string> working_directory();

// The file the running image was loaded from. `unlinked` is set when that
// file has since been removed or replaced; `path` is then the name it had,
// which after an update that renamed a new file over it names the new file.
struct RunningExecutable {
  std::string path;
  bool unlinked = false;
};
Result<RunningExecutable> running_executable();

// The program to replace and start again: the file APPIMAGE names when that
// variable is set (the running image is then a mounted copy), resolved, else
// the running executable's path.
Result<std::string> program_path();

// Every descriptor above standard error becomes close-on-exec, so nothing
// held open (a listening single-instance endpoint above all) reaches a new
// image, which would find its own endpoint taken.
void mark_descriptors_close_on_exec();

// Replaces the process image with `path`, given this process's arguments,
// after marking every descriptor close-on-exec. Returns only on failure.
Error exec_program(const std::string& path);

}  // namespace platform::runtime
