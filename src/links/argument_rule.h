#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dazo_desktop::links {

// The file address of one command-line argument, or nothing when the argument
// is skipped: options, anything holding "://", relative names without a
// usable working directory, and whatever is not an existing regular file.
// Arguments that are not UTF-8 are skipped too. The address names the file by
// its real directory and its own last component, so a link is routed under
// its own name and "<link>/../f.txt" as the file the system finds there.
std::optional<std::string> file_link_for_argument(std::string_view arg,
                                                  const std::optional<std::string>& cwd);

// The file addresses of the arguments after the program name, in order.
std::vector<std::string> startup_file_urls(const std::vector<std::string>& args,
                                           const std::optional<std::string>& cwd);

}  // namespace dazo_desktop::links
