#pragma once

#include <string>
#include <vector>

namespace dazo_desktop::links {

// A second launch's arguments as the launching process sees them, before they
// are handed over: each file argument is replaced by its canonical path,
// resolved here, so /proc/self/…, /dev/fd/… and the like go on naming this
// process's own and never the running instance's. Other arguments pass as
// they are.
std::vector<std::string> resolve_launch_arguments(std::vector<std::string> args, const std::string& cwd);

}  // namespace dazo_desktop::links
