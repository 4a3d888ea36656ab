#include "src/links/opened_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/paths/open_without_links.h"
#include "platform/url/url.h"

namespace dazo_desktop::links {

namespace {

platform::Error os_error(int code) {
  char buf[256];
  return platform::make_error(::strerror_r(code, buf, sizeof buf));
}

// The canonical local path a page's text names, or the refusal for it.
platform::Result<std::string> canonical_path(std::string_view path) {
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
  return canonical;
}

}  // namespace

platform::Result<OpenedFile> open_opened_file(state::Desktop& desktop, std::string_view path) {
  auto canonical = canonical_path(path);
  if (!canonical) return canonical.error();
  std::optional<state::FileIdentity> opened;
  {
    std::lock_guard lock(desktop.opened_files_mutex);
    opened = desktop.opened_files.identity(*canonical);
  }
  if (!opened) return platform::make_error(kNotOpenedText);

  // Looked at through O_PATH first: a FIFO or a device put in the file's place
  // is never opened, so it can neither block nor stream without end.
  platform::UniqueFd handle(platform::paths::open_without_links(canonical->c_str(), O_PATH));
  if (!handle) {
    if (errno == EACCES) return os_error(errno);
    return platform::make_error(kNotOpenedText);  // gone, or a link on the way
  }
  struct stat st {};
  if (::fstat(handle.get(), &st) != 0) return os_error(errno);
  if (state::FileIdentity{st.st_dev, st.st_ino} != *opened) return platform::make_error(kNotOpenedText);
  if (S_ISDIR(st.st_mode)) return os_error(EISDIR);
  if (!S_ISREG(st.st_mode)) return platform::make_error(kNotRegularText);

  // The descriptor's own entry names the inode just checked, whatever the path names now.
  const std::string self = "/proc/self/fd/" + std::to_string(handle.get());
  platform::UniqueFd fd(::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!fd) return os_error(errno);
  return OpenedFile{std::move(fd), static_cast<std::uint64_t>(st.st_size)};
}

platform::Result<platform::ipc::Bytes> read_opened(OpenedFile& file) {
  platform::ipc::Bytes bytes;
  std::size_t size = 0;
  if (file.size > kMaxReadBytes) return platform::make_error(kTooBigText);
  bytes.resize(file.size > 0 ? static_cast<std::size_t>(file.size) : 4096);
  for (;;) {
    if (size == bytes.size()) {
      if (bytes.size() > kMaxReadBytes) return platform::make_error(kTooBigText);
      bytes.resize(std::min<std::size_t>(bytes.size() * 2, kMaxReadBytes + 1));
    }
    ssize_t n = ::read(file.fd.get(), bytes.data() + size, bytes.size() - size);
    if (n > 0) {
      size += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      return os_error(errno);
    }
  }
  if (size > kMaxReadBytes) return platform::make_error(kTooBigText);
  bytes.resize(size);
  return bytes;
}

platform::Result<platform::ipc::Bytes> read_opened_file(state::Desktop& desktop, std::string_view path) {
  auto file = open_opened_file(desktop, path);
  if (!file) return file.error();
  return read_opened(*file);
}

}  // namespace dazo_desktop::links
