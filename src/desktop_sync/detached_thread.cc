#include "src/desktop_sync/detached_thread.h"

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/base/fatal.h"

namespace dazo_desktop::desktop_sync {

void start_detached_thread(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error& e) {
    platform::fatal(std::string("[desktop] failed to start a thread: ") + e.what());
  }
}

void discard_in_background(platform::UniqueFd fd) {
  if (!fd) return;
  start_detached_thread([fd = std::make_shared<platform::UniqueFd>(std::move(fd))] {
    char sink[8192];
    for (;;) {
      const ssize_t n = ::read(fd->get(), sink, sizeof sink);
      if (n > 0 || (n < 0 && errno == EINTR)) continue;
      break;
    }
    fd->reset();
  });
}

}  // namespace dazo_desktop::desktop_sync
