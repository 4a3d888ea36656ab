#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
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
using Claim = std::variant<Owner, HandedOver>;

// Binds the endpoint socket in dir, or connects to the process that holds it
// and hands it the launch, waiting for its acknowledgement. A socket file left
// by a dead owner (connect refused) is removed and bound anew. A lock file in
// dir serialises starting processes, so two of them never both own it.
Result<Claim> claim_endpoint(const std::filesystem::path& dir, const Launch& launch,
                             std::chrono::milliseconds answer_timeout = std::chrono::seconds(10));

inline constexpr const char* kSocketName = "instance.sock";
inline constexpr const char* kLockName = "instance.lock";

// Serves an owned endpoint on a thread of its own: each connection from a
// process of this user that sends a whole, valid frame is acknowledged, then
// its launch is handed to the callback on that thread. Connections from any
// other user are closed unheard.
class Listener {
 public:
  using Callback = std::function<void(Launch)>;
  Listener(UniqueFd socket, Callback callback,
           std::chrono::milliseconds frame_timeout = std::chrono::seconds(5));
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

 private:
  void serve();
  std::optional<Launch> take_launch(int connection);

  UniqueFd socket_;
  UniqueFd stop_read_, stop_write_;
  Callback callback_;
  std::chrono::milliseconds frame_timeout_;
  std::thread thread_;
};

// Whether the connected peer runs as this process's effective user.
bool peer_is_same_user(int connection);

}  // namespace platform::services::single_instance
