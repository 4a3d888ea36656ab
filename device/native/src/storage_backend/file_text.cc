#include "device/native/src/storage_backend/file_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/base/unique_fd.h"

namespace dazo_device {
namespace {
platform::Error errno_error(int err) {
  return platform::make_error(std::error_code(err, std::generic_category()).message());
}
}  // namespace

platform::Result<std::string> read_whole_file(const std::filesystem::path& path) {
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return errno_error(errno);
  std::string content;
  char chunk[4096];
  // Files under /proc and /sys report no useful size: read to the end.
  for (;;) {
    ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno_error(errno);
    }
    if (n == 0) break;
    content.append(chunk, static_cast<size_t>(n));
  }
  return content;
}

}  // namespace dazo_device
