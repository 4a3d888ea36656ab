#include "platform/services/updater/restart.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/base/fatal.h"
#include "platform/base/handle.h"
#include "platform/services/updater/quote.h"

namespace platform::updater {
namespace {

using DirPtr = Handle<DIR*, ::closedir>;

void mark_descriptors_close_on_exec() {
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  // Kernels before 5.11: walk the open descriptors.
  DirPtr dir(::opendir("/proc/self/fd"));
  if (!dir) return;
  int own = ::dirfd(dir.get());
  while (dirent* entry = ::readdir(dir.get())) {
    char* end = nullptr;
    long fd = std::strtol(entry->d_name, &end, 10);
    if (*end != '\0' || end == entry->d_name || fd <= 2 || fd == own) continue;
    int flags = ::fcntl(static_cast<int>(fd), F_GETFD);
    if (flags >= 0) ::fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
  }
}

}  // namespace

Result<std::string> running_program_path() {
  char resolved[PATH_MAX];
  if (const char* image = std::getenv("APPIMAGE"); image && *image) {
    if (!::realpath(image, resolved)) {
      return make_error("APPIMAGE names " + quote(image) +
                        ", which cannot be resolved: " + std::strerror(errno));
    }
    return std::string(resolved);
  }
  ssize_t n = ::readlink("/proc/self/exe", resolved, sizeof resolved);
  if (n < 0) return make_error(std::string("cannot read /proc/self/exe: ") + std::strerror(errno));
  if (static_cast<std::size_t>(n) >= sizeof resolved) return make_error("the program's path is too long");
  return std::string(resolved, static_cast<std::size_t>(n));
}

Result<std::vector<std::string>> own_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  if (!in) return make_error("cannot read /proc/self/cmdline");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.emplace_back(all, start, end - start);
    start = end + 1;
  }
  return args;
}

void exec_program(const std::string& path) {
  auto args = own_arguments();
  if (!args) platform::fatal("cannot restart " + quote(path) + ": " + args.message());
  if (args->empty()) args->push_back(path);
  std::vector<char*> argv;
  for (auto& a : *args) argv.push_back(a.data());
  argv.push_back(nullptr);
  mark_descriptors_close_on_exec();
  ::execv(path.c_str(), argv.data());
  platform::fatal("cannot restart " + quote(path) + ": " + std::strerror(errno));
}

}  // namespace platform::updater
