#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/base/result.h"

namespace platform::services::single_instance {

// What a second launch hands to the running instance.
struct Launch {
  std::vector<std::string> args;  // program path first; bytes as the kernel gave them
  std::string cwd;                // empty when the launch could not tell
};

// The frame on the wire: a little-endian u32 count of arguments, each argument
// as a u32 length and its bytes, then the working directory the same way.
// Bounds far above any real command line keep a broken peer from making us
// allocate without end.
inline constexpr std::uint32_t kMaxArgs = 65536;
inline constexpr std::uint32_t kMaxTextBytes = 1u << 20;
inline constexpr std::size_t kMaxFrameBytes = std::size_t{16} << 20;

// The byte the owner answers once it has taken a whole, valid frame.
inline constexpr std::uint8_t kAck = 0x06;

std::string encode_launch(const Launch& launch);

// What the bytes received so far make of a frame: not whole yet, a whole
// frame, or a broken one (past a bound). Bytes after a whole frame are ignored.
struct FrameIncomplete {};
using FrameParse = std::variant<FrameIncomplete, Launch, Error>;
FrameParse parse_launch(std::string_view bytes);

// Writes all of data; EPIPE is an error, never a signal.
Status write_all(int fd, const std::string& data);

}  // namespace platform::services::single_instance
