// Any bytes a peer sends on the single-instance socket give a launch or an
// error, never a crash or a hang; a launch that was read encodes back to
// exactly the bytes it was read from.

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/services/single_instance/launch_message.h"

namespace si = platform::services::single_instance;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Far below the socket's buffer, so the whole input is sent before reading.
  if (size > 64 * 1024) return 0;
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) std::abort();
  const std::string sent(reinterpret_cast<const char*>(data), size);
  if (!si::write_all(fds[0], sent)) std::abort();
  ::shutdown(fds[0], SHUT_WR);

  auto launch = si::read_launch(fds[1]);
  if (launch) {
    const std::string again = si::encode_launch(*launch);
    if (sent.compare(0, again.size(), again) != 0) std::abort();
  }
  ::close(fds[0]);
  ::close(fds[1]);
  return 0;
}
