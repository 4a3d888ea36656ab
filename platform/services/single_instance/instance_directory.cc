#include "platform/services/single_instance/instance_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform::services::single_instance {

namespace {

bool plain_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace

Status check_private_directory(const std::filesystem::path& dir) {
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0)
    return make_error("cannot examine " + dir.string() + ": " + std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return make_error(dir.string() + " is not a directory");
  if (st.st_uid != ::geteuid()) return make_error(dir.string() + " belongs to another user");
  if ((st.st_mode & 07777) != 0700) return make_error(dir.string() + " is not private (mode 0700)");
  return {};
}

Result<std::filesystem::path> instance_directory(std::string_view identifier) {
  if (!plain_file_name(identifier)) return make_error("the application identifier is not a plain file name");
  std::filesystem::path dir;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') {
    dir = std::filesystem::path(runtime) / std::string(identifier);
  } else {
    dir = std::filesystem::path("/tmp") / (std::string(identifier) + "-" + std::to_string(::geteuid()));
  }
  if (::mkdir(dir.c_str(), 0700) == 0) {
    // The umask may have taken bits the check below insists on.
    if (::chmod(dir.c_str(), 0700) != 0) return make_error("cannot set the mode of " + dir.string());
  } else if (errno != EEXIST) {
    return make_error("cannot create " + dir.string() + ": " + std::strerror(errno));
  }
  if (auto checked = check_private_directory(dir); !checked) return checked.error();
  return dir;
}

}  // namespace platform::services::single_instance
