#include "platform/paths/open_without_links.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/base/unique_fd.h"

namespace platform::paths {

namespace {

int openat2_no_symlinks(const char* path, int flags) {
  open_how how{};
  how.flags = static_cast<__u64>(flags);
  how.resolve = RESOLVE_NO_SYMLINKS;
  return static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, path, &how, sizeof how));
}

// Each directory is opened with O_NOFOLLOW, so a link in its place fails
// there instead of being entered.
int walk(std::string_view path, int flags) {
  UniqueFd dir(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return -1;
  std::size_t start = 1;
  for (;;) {
    while (start < path.size() && path[start] == '/') ++start;
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string name(path.substr(start, end - start));
    std::size_t next = end;
    while (next < path.size() && path[next] == '/') ++next;
    if (next >= path.size()) {
      if (name.empty()) return ::openat(dir.get(), ".", flags);
      return ::openat(dir.get(), name.c_str(), flags | O_NOFOLLOW);
    }
    UniqueFd child(::openat(dir.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!child) return -1;
    dir = std::move(child);
    start = next;
  }
}

}  // namespace

int open_without_links(const char* path, int flags) {
  flags |= O_CLOEXEC;
  if (path[0] != '/') {
    errno = EINVAL;
    return -1;
  }
  int fd = openat2_no_symlinks(path, flags);
  if (fd >= 0 || errno != ENOSYS) return fd;
  return walk(path, flags);
}

int open_without_links_by_walk(const char* path, int flags) {
  if (path[0] != '/') {
    errno = EINVAL;
    return -1;
  }
  return walk(path, flags | O_CLOEXEC);
}

}  // namespace platform::paths
