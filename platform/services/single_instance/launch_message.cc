#include "platform/services/single_instance/launch_message.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace platform::services::single_instance {

namespace {

void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void put_text(std::string& out, const std::string& text) {
  put_u32(out, static_cast<std::uint32_t>(text.size()));
  out += text;
}

// Reads a u32 at pos when the bytes reach that far.
std::optional<std::uint32_t> u32_at(std::string_view bytes, std::size_t pos) {
  if (bytes.size() < pos + 4) return std::nullopt;
  auto b = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[pos + i]));
  };
  return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

}  // namespace

std::string encode_launch(const Launch& launch) {
  std::string out;
  put_u32(out, static_cast<std::uint32_t>(launch.args.size()));
  for (const auto& arg : launch.args) put_text(out, arg);
  put_text(out, launch.cwd);
  return out;
}

FrameParse parse_launch(std::string_view bytes) {
  // The lengths are checked first, without copying, so a frame that arrives in
  // many small pieces costs one pass over its lengths per piece.
  auto count = u32_at(bytes, 0);
  if (!count) return FrameIncomplete{};
  if (*count > kMaxArgs) return make_error("too many launch arguments");
  std::size_t pos = 4, total = 0;
  for (std::uint32_t i = 0; i <= *count; ++i) {  // the arguments, then the directory
    auto size = u32_at(bytes, pos);
    if (!size) return FrameIncomplete{};
    total += *size;
    if (*size > kMaxTextBytes || total > kMaxFrameBytes) return make_error("a launch text is too long");
    pos += 4 + *size;
    if (bytes.size() < pos) return FrameIncomplete{};
  }
  Launch launch;
  pos = 4;
  auto text = [&] {
    std::size_t size = *u32_at(bytes, pos);
    std::string out(bytes.substr(pos + 4, size));
    pos += 4 + size;
    return out;
  };
  for (std::uint32_t i = 0; i < *count; ++i) launch.args.push_back(text());
  launch.cwd = text();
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
