#include "src/links/opened_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/base/unique_fd.h"
#include "platform/url/url.h"

namespace dazo_desktop::links {

namespace {

platform::Error os_error(int code) {
  char buf[256];
  return platform::make_error(::strerror_r(code, buf, sizeof buf));
}

platform::Result<platform::ipc::Bytes> read_whole(const std::string& path) {
  // The canonical path holds no link; one that appears there since is refused.
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return os_error(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return os_error(errno);
  platform::ipc::Bytes bytes;
  std::size_t size = 0;
  bytes.resize(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 4096);
  for (;;) {
    if (size == bytes.size()) bytes.resize(bytes.size() * 2);
    ssize_t n = ::read(fd.get(), bytes.data() + size, bytes.size() - size);
    if (n > 0) {
      size += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      return os_error(errno);
    }
  }
  bytes.resize(size);
  return bytes;
}

}  // namespace

// The canonical path of a file the user opened, or the refusal.
platform::Result<std::string> opened_path(state::Desktop& desktop, std::string_view path) {
  std::string local(path);
  if (path.size() >= 5 && path.starts_with("file:")) {
    auto parsed = platform::url::parse(path);
    if (!parsed) return platform::make_error(kNotFileUrlText);
    auto converted = platform::url::to_file_path(*parsed);
    if (!converted) return platform::make_error(kNotFileUrlText);
    local = std::move(*converted);
  }
  // Every byte of the text is checked: a NUL would cut the path the system sees.
  if (local.empty() || local.front() != '/' || local.find('\0') != std::string::npos)
    return platform::make_error(kNotOpenedText);
  std::error_code ec;
  std::string canonical = std::filesystem::canonical(local, ec).string();
  if (ec) return platform::make_error(kNotOpenedText);
  {
    std::lock_guard lock(desktop.opened_files_mutex);
    if (!desktop.opened_files.contains(canonical)) return platform::make_error(kNotOpenedText);
  }
  return canonical;
}

platform::Result<OpenedFile> open_opened_file(state::Desktop& desktop, std::string_view path) {
  auto canonical = opened_path(desktop, path);
  if (!canonical) return std::move(canonical).error();
  // Not blocking on a FIFO, and no link that appeared on the canonical path.
  platform::UniqueFd fd(::open(canonical->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd) return os_error(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return os_error(errno);
  if (S_ISDIR(st.st_mode)) return os_error(EISDIR);
  if (!S_ISREG(st.st_mode)) return os_error(EINVAL);
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  return OpenedFile{std::move(fd), static_cast<std::uint64_t>(st.st_size)};
}

platform::Result<platform::ipc::Bytes> read_opened_file(state::Desktop& desktop, std::string_view path) {
  auto canonical = opened_path(desktop, path);
  if (!canonical) return std::move(canonical).error();
  return read_whole(*canonical);
}

}  // namespace dazo_desktop::links
