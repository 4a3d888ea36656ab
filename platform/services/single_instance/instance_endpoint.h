#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "platform/base/result.h"
#include "platform/base/unique_fd.h"
#include "platform/services/single_instance/launch_message.h"

namespace platform::services::single_instance {

// The outcome of claiming the endpoint: this process now owns the instance
// (and holds its listening socket), or the running owner took the launch.
struct Owner {
  UniqueFd socket;
};
struct HandedOver {};
// The owner lives but did not acknowledge the launch within the time allowed.
struct NotTaken {
  std::string reason;
};
using Claim = std::variant<Owner, HandedOver, NotTaken>;

// Binds the endpoint socket in dir, or connects to the process that holds it
// and hands it the launch, waiting for its acknowledgement; a refused
// hand-over is tried again while answer_timeout lasts. A socket file left by
// a dead owner (connect refused) is removed and bound anew. A lock file in
// dir serialises starting processes, so two of them never both own it.
Result<Claim> claim_endpoint(const std::filesystem::path& dir, const Launch& launch,
                             std::chrono::milliseconds answer_timeout = std::chrono::seconds(10));

inline constexpr const char* kSocketName = "instance.sock";
inline constexpr const char* kLockName = "instance.lock";

// Serves an owned endpoint: each connection from a process of this user that
// sends a whole, valid frame within the frame time-out (counted from its
// connect, however the bytes trickle in) is acknowledged, and its launch is
// handed to the callback on a thread of its own, in arrival order. Several
// connections are served at once, so a slow one holds up no other.
// Connections from any other user are closed unheard.
class Listener {
 public:
  using Callback = std::function<void(Launch)>;
  Listener(UniqueFd socket, Callback callback,
           std::chrono::milliseconds frame_timeout = std::chrono::seconds(5));
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // More peers than this wait in the socket's backlog.
  static constexpr std::size_t kMaxConnections = 32;

 private:
  struct Connection;
  void serve();
  void deliver();
  void queue(Launch launch);

  UniqueFd socket_;
  UniqueFd stop_read_, stop_write_;
  Callback callback_;
  std::chrono::milliseconds frame_timeout_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<Launch> launches_;
  bool stopping_ = false;
  std::thread thread_, delivery_;
};

// Whether the connected peer runs as this process's effective user.
bool peer_is_same_user(int connection);

}  // namespace platform::services::single_instance
