#pragma once

#include <string>

namespace platform::updater {

// Replaces the process image with `path`, given the original arguments and no
// descriptor above standard error (runtime::exec_program). Never returns: a
// failure is fatal.
[[noreturn]] void exec_program(const std::string& path);

}  // namespace platform::updater
