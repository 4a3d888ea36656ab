#include "platform/services/updater/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/unique_fd.h"
#include "platform/base/write_all.h"
#include "platform/services/updater/quote.h"

namespace platform::services::updater {
namespace {

std::string system_error(const std::string& what) { return what + ": " + std::strerror(errno); }

// Removes the temporary file unless it was renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  const std::string& path() const { return path_; }
  void keep() { path_.clear(); }

 private:
  std::string path_;
};

}  // namespace

Status replace_file(const std::string& target, std::span<const std::uint8_t> bytes) {
  auto fail = [&](const std::string& why) {
    return make_error("cannot install the update to " + quote(target) + ": " + why);
  };

  struct stat old_file;
  if (::stat(target.c_str(), &old_file) != 0) return fail(system_error("cannot read the old program"));
  if (!S_ISREG(old_file.st_mode)) return fail("the old program is not a regular file");

  std::size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);

  std::string pattern = (dir == "/" ? "" : dir) + "/." + name + ".update-XXXXXX";
  UniqueFd fd(::mkostemp(pattern.data(), O_CLOEXEC));
  if (!fd) return fail(system_error("cannot create a temporary file in " + quote(dir)));
  TemporaryFile temporary(pattern);

  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (auto s = platform::write_all(fd.get(), text); !s)
    return fail("cannot write the new program: " + s.message());
  if (::fchmod(fd.get(), old_file.st_mode & 07777) != 0)
    return fail(system_error("cannot set the permissions"));
  if (::fsync(fd.get()) != 0) return fail(system_error("cannot flush the new program"));
  if (::close(fd.release()) != 0) return fail(system_error("cannot close the new program"));
  if (::rename(temporary.path().c_str(), target.c_str()) != 0) {
    return fail(system_error("cannot move the new program into place"));
  }
  temporary.keep();

  // The new program is in place; a failed flush of the directory entry only
  // risks the old one coming back after a crash, which still starts.
  UniqueFd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir_fd) ::fsync(dir_fd.get());
  return {};
}

}  // namespace platform::services::updater
