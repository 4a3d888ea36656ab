#include "src/links/argument_rule.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "platform/base/text.h"
#include "platform/url/url.h"

namespace dazo_desktop::links {

std::optional<std::string> file_link_for_argument(std::string_view arg,
                                                  const std::optional<std::string>& cwd) {
  if (!platform::is_valid_utf8(arg)) return std::nullopt;
  if (!arg.empty() && arg.front() == '-') return std::nullopt;
  if (arg.find("://") != std::string_view::npos) return std::nullopt;
  std::string path;
  if (!arg.empty() && arg.front() == '/') {
    path = arg;
  } else {
    if (!cwd) return std::nullopt;
    path = *cwd;
    if (!path.empty() && path.back() != '/') path += '/';
    path += arg;
  }
  // Only an absolute path is routed (the working directory may be empty or
  // relative); a second launch's texts may hold NUL, which the system cuts at.
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return std::nullopt;
  // The system takes ".." after a symbolic link from the link's target, a
  // file address by its letters: name the file by its real directory, so the
  // file routed is the one examined. The last component stays as given.
  const std::filesystem::path given(path);
  std::error_code ec;
  const std::filesystem::path examined =
      std::filesystem::canonical(given.parent_path(), ec) / given.filename();
  if (ec) return std::nullopt;
  struct stat st {};
  if (::stat(examined.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  auto address = platform::url::from_file_path(examined.string());
  if (!address) return std::nullopt;
  return address->href();
}

std::vector<std::string> startup_file_urls(const std::vector<std::string>& args,
                                           const std::optional<std::string>& cwd) {
  std::vector<std::string> urls;
  for (std::size_t i = 1; i < args.size(); ++i)
    if (auto url = file_link_for_argument(args[i], cwd)) urls.push_back(std::move(*url));
  return urls;
}

}  // namespace dazo_desktop::links
