#include "platform/services/single_instance/launch_message.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::services::single_instance {

namespace {

void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void put_text(std::string& out, const std::string& text) {
  put_u32(out, static_cast<std::uint32_t>(text.size()));
  out += text;
}

Status read_exact(int fd, char* data, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::recv(fd, data + got, size - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n == 0) {
      return make_error("the launch frame ended early");
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      return make_error("the launch frame did not arrive in time");
    } else {
      return make_error(std::string("cannot read the launch frame: ") + std::strerror(errno));
    }
  }
  return {};
}

Result<std::uint32_t> read_u32(int fd) {
  unsigned char b[4];
  if (auto read = read_exact(fd, reinterpret_cast<char*>(b), 4); !read) return read.error();
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

Result<std::string> read_text(int fd, std::size_t& budget) {
  auto size = read_u32(fd);
  if (!size) return size.error();
  if (*size > kMaxTextBytes || *size > budget) return make_error("a launch text is too long");
  budget -= *size;
  std::string text(*size, '\0');
  if (auto read = read_exact(fd, text.data(), text.size()); !read) return read.error();
  return text;
}

}  // namespace

std::string encode_launch(const Launch& launch) {
  std::string out;
  put_u32(out, static_cast<std::uint32_t>(launch.args.size()));
  for (const auto& arg : launch.args) put_text(out, arg);
  put_text(out, launch.cwd);
  return out;
}

Result<Launch> read_launch(int fd) {
  auto count = read_u32(fd);
  if (!count) return count.error();
  if (*count > kMaxArgs) return make_error("too many launch arguments");
  std::size_t budget = kMaxFrameBytes;
  Launch launch;
  for (std::uint32_t i = 0; i < *count; ++i) {
    auto arg = read_text(fd, budget);
    if (!arg) return arg.error();
    launch.args.push_back(std::move(*arg));
  }
  auto cwd = read_text(fd, budget);
  if (!cwd) return cwd.error();
  launch.cwd = std::move(*cwd);
  return launch;
}

Status write_all(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n >= 0) {
      sent += static_cast<std::size_t>(n);
    } else if (errno != EINTR) {
      return make_error(std::string("cannot send the launch: ") + std::strerror(errno));
    }
  }
  return {};
}

}  // namespace platform::services::single_instance
