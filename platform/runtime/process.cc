#include "platform/runtime/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

#include "platform/base/handle.h"
#include "platform/base/text.h"

namespace platform::runtime {
namespace {

using DirPtr = Handle<DIR*, ::closedir>;

std::vector<std::string> read_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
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

bool same_file(const std::string& path, const struct stat& running) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && st.st_dev == running.st_dev && st.st_ino == running.st_ino;
}

}  // namespace

const std::vector<std::string>& process_arguments() {
  static const std::vector<std::string> args = read_arguments();
  return args;
}

std::optional<std::string> working_directory() {
  std::string buf(4096, '\0');
  for (;;) {
    if (::getcwd(buf.data(), buf.size())) return std::string(buf.c_str());
    if (errno != ERANGE || buf.size() > (1u << 20)) return std::nullopt;
    buf.resize(buf.size() * 2);
  }
}

Result<RunningExecutable> running_executable() {
  char link[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", link, sizeof link);
  if (n < 0) return make_error(std::string("cannot read /proc/self/exe: ") + std::strerror(errno));
  if (static_cast<std::size_t>(n) >= sizeof link) return make_error("the program's path is too long");
  RunningExecutable exe{std::string(link, static_cast<std::size_t>(n))};
  // The kernel marks an unlinked image by appending this to the name it had;
  // a file whose own name ends so is told apart by being the running one.
  constexpr std::string_view kDeleted = " (deleted)";
  if (exe.path.size() <= kDeleted.size() || !exe.path.ends_with(kDeleted)) return exe;
  struct stat running {};
  if (::stat("/proc/self/exe", &running) == 0 && same_file(exe.path, running)) return exe;
  exe.path.resize(exe.path.size() - kDeleted.size());
  exe.unlinked = true;
  return exe;
}

Result<std::string> program_path() {
  if (const char* image = std::getenv("APPIMAGE"); image && *image) {
    char resolved[PATH_MAX];
    if (!::realpath(image, resolved)) {
      return make_error("APPIMAGE names " + quote_for_diagnostic(image, 200) +
                        ", which cannot be resolved: " + std::strerror(errno));
    }
    return std::string(resolved);
  }
  auto exe = running_executable();
  if (!exe) return std::move(exe).error();
  return std::move(exe->path);
}

void mark_descriptors_close_on_exec() {
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  // Kernels before 5.11: walk the open descriptors.
  DirPtr dir(::opendir("/proc/self/fd"));
  if (!dir) return;
  const int own = ::dirfd(dir.get());
  while (dirent* entry = ::readdir(dir.get())) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (*end != '\0' || end == entry->d_name || fd <= 2 || fd == own) continue;
    const int flags = ::fcntl(static_cast<int>(fd), F_GETFD);
    if (flags >= 0) ::fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
  }
}

Error exec_program(const std::string& path) {
  std::vector<std::string> args = process_arguments();
  if (args.empty()) args.push_back(path);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  mark_descriptors_close_on_exec();
  ::execv(path.c_str(), argv.data());
  return make_error(std::strerror(errno));
}

}  // namespace platform::runtime
