#include "platform/base/atomic_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/base/unique_fd.h"
#include "platform/base/write_all.h"

namespace platform {
namespace {

// Says which step failed on which file, and why.
Error os_error(const char* what, const std::filesystem::path& path, int code) {
  return make_error(std::string(what) + " " + path.string() + ": " + std::system_category().message(code));
}

}  // namespace

Status write_file_atomically(const std::filesystem::path& file, const std::filesystem::path& temporary,
                             std::string_view bytes, mode_t mode) {
  // Whatever holds the temporary name goes first; O_EXCL then refuses anything
  // that appears there meanwhile, links included.
  if (::unlink(temporary.c_str()) != 0 && errno != ENOENT && errno != EISDIR)
    return os_error("cannot remove", temporary, errno);
  UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd) return os_error("cannot open", temporary, errno);
  if (auto written = write_all(fd.get(), bytes); !written)
    return make_error("cannot write " + temporary.string() + ": " + written.message());
  if (::fsync(fd.get()) != 0) return os_error("cannot flush", temporary, errno);
  if (::close(fd.release()) != 0) return os_error("cannot close", temporary, errno);
  if (::rename(temporary.c_str(), file.c_str()) != 0) return os_error("cannot replace", file, errno);
  const std::filesystem::path dir = file.parent_path();
  UniqueFd dir_fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir_fd) ::fsync(dir_fd.get());
  return {};
}

}  // namespace platform
