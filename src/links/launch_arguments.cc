#include "src/links/launch_arguments.h"

#include <filesystem>

#include "platform/base/text.h"
#include "src/links/argument_rule.h"

namespace dazo_desktop::links {

std::vector<std::string> resolve_launch_arguments(std::vector<std::string> args, const std::string& cwd) {
  const std::optional<std::string> dir = platform::is_valid_utf8(cwd) ? cwd : std::string();
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (!file_link_for_argument(args[i], dir)) continue;
    std::filesystem::path path =
        args[i].front() == '/' ? std::filesystem::path(args[i]) : std::filesystem::path(*dir) / args[i];
    std::error_code ec;
    auto canonical = std::filesystem::canonical(path, ec);
    if (!ec) args[i] = canonical.string();
  }
  return args;
}

}  // namespace dazo_desktop::links
