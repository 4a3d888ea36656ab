#include "platform/services/single_instance/instance_endpoint.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/threads.h"

namespace platform::services::single_instance {

namespace {

std::string os_error(const std::string& what) { return what + ": " + std::strerror(errno); }

Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string& text = path.native();
  if (text.size() >= sizeof(addr.sun_path))
    return make_error("the instance socket path is too long: " + text);
  std::memcpy(addr.sun_path, text.c_str(), text.size() + 1);
  return addr;
}

void set_timeouts(int fd, std::chrono::milliseconds timeout) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  (void)::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  (void)::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

Result<UniqueFd> new_socket() {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return make_error(os_error("cannot make the instance socket"));
  return fd;
}

// Why a bind-and-listen failed; in_use tells a live or stale socket file at
// the address from every other failure.
struct BindFailure {
  Error error;
  bool in_use = false;
};

Result<UniqueFd, BindFailure> bind_and_listen(const sockaddr_un& addr) {
  auto fd = new_socket();
  if (!fd) return BindFailure{fd.error()};
  if (::bind(fd->get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    const bool in_use = errno == EADDRINUSE;
    return BindFailure{make_error(os_error("cannot bind the instance socket")), in_use};
  }
  if (::listen(fd->get(), 16) != 0)
    return BindFailure{make_error(os_error("cannot listen on the instance socket"))};
  return std::move(*fd);
}

Status hand_over(UniqueFd connection, const Launch& launch, std::chrono::milliseconds timeout) {
  set_timeouts(connection.get(), timeout);
  if (auto sent = write_all(connection.get(), encode_launch(launch)); !sent) return sent;
  std::uint8_t answer = 0;
  for (;;) {
    ssize_t n = ::recv(connection.get(), &answer, 1, 0);
    if (n == 1 && answer == kAck) return {};
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      return make_error("the running instance did not answer in time");
    return make_error("the running instance refused the launch");
  }
}

}  // namespace

bool peer_is_same_user(int connection) {
  ucred cred{};
  socklen_t size = sizeof cred;
  if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred)
    return false;
  return cred.uid == ::geteuid();
}

Result<Claim> claim_endpoint(const std::filesystem::path& dir, const Launch& launch,
                             std::chrono::milliseconds answer_timeout) {
  auto addr = socket_address(dir / kSocketName);
  if (!addr) return addr.error();
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + answer_timeout;

  for (;;) {
    UniqueFd lock(::open((dir / kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock) return make_error(os_error("cannot open the instance lock"));
    while (::flock(lock.get(), LOCK_EX) != 0)
      if (errno != EINTR) return make_error(os_error("cannot take the instance lock"));

    auto bound = bind_and_listen(*addr);
    if (bound) return Claim(Owner{std::move(*bound)});
    if (!bound.error().in_use) return bound.error().error;

    auto connection = new_socket();
    if (!connection) return connection.error();
    if (::connect(connection->get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0) {
      if (errno != ECONNREFUSED) return make_error(os_error("cannot reach the running instance"));
      // Nobody listens: the socket file is left from an owner that died.
      if (::unlink(addr->sun_path) != 0 && errno != ENOENT)
        return make_error(os_error("cannot remove a stale socket"));
      bound = bind_and_listen(*addr);
      if (!bound) return bound.error().error;
      return Claim(Owner{std::move(*bound)});
    }
    // The owner is alive; later starters need not wait for this hand-over.
    lock.reset();
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    auto handed = hand_over(std::move(*connection), launch, std::max(left, std::chrono::milliseconds(1)));
    if (handed) return Claim(HandedOver{});
    if (Clock::now() + std::chrono::milliseconds(100) >= deadline) return Claim(NotTaken{handed.message()});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

struct Listener::Connection {
  UniqueFd fd;
  std::string bytes;
  std::chrono::steady_clock::time_point deadline;
};

Listener::Listener(UniqueFd socket, Callback callback, std::chrono::milliseconds frame_timeout)
    : socket_(std::move(socket)), callback_(std::move(callback)), frame_timeout_(frame_timeout) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) fds[0] = fds[1] = -1;
  stop_read_.reset(fds[0]);
  stop_write_.reset(fds[1]);
  delivery_ = std::thread([this] {
    runtime::set_current_thread_name("single-instance");
    deliver();
  });
  thread_ = std::thread([this] {
    runtime::set_current_thread_name("instance-socket");
    serve();
  });
}

Listener::~Listener() {
  if (stop_write_) {
    char byte = 1;
    (void)!::write(stop_write_.get(), &byte, 1);
  }
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  if (delivery_.joinable()) delivery_.join();
}

void Listener::queue(Launch launch) {
  {
    std::lock_guard lock(mutex_);
    launches_.push_back(std::move(launch));
  }
  queued_.notify_one();
}

// The callback may wait (for the application's set-up, for the main thread);
// it does so here, never in the loop that serves the socket.
void Listener::deliver() {
  for (;;) {
    Launch launch;
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [this] { return stopping_ || !launches_.empty(); });
      if (launches_.empty()) return;
      launch = std::move(launches_.front());
      launches_.pop_front();
    }
    if (callback_) callback_(std::move(launch));
  }
}

void Listener::serve() {
  using Clock = std::chrono::steady_clock;
  std::vector<Connection> connections;
  std::vector<pollfd> fds;
  char buffer[65536];
  for (;;) {
    const auto now = Clock::now();
    int timeout = -1;
    for (const auto& c : connections) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(c.deadline - now).count();
      if (timeout < 0 || left < timeout) timeout = static_cast<int>(std::max<long long>(left, 0));
    }
    fds.clear();
    fds.push_back({stop_read_.get(), POLLIN, 0});
    fds.push_back({socket_.get(), static_cast<short>(connections.size() < kMaxConnections ? POLLIN : 0), 0});
    for (const auto& c : connections) fds.push_back({c.fd.get(), POLLIN, 0});
    if (::poll(fds.data(), fds.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents) return;
    if (fds[1].revents & (POLLERR | POLLNVAL)) return;

    // Served in place; a finished connection's slot is emptied, then swept.
    for (std::size_t i = 0; i < connections.size(); ++i) {
      Connection& c = connections[i];
      if (fds[i + 2].revents) {
        ssize_t n = ::recv(c.fd.get(), buffer, sizeof buffer, 0);
        if (n > 0) {
          c.bytes.append(buffer, static_cast<std::size_t>(n));
          auto parsed = parse_launch(c.bytes);
          if (auto* launch = std::get_if<Launch>(&parsed)) {
            if (write_all(c.fd.get(), std::string(1, static_cast<char>(kAck)))) queue(std::move(*launch));
            c.fd.reset();
          } else if (std::holds_alternative<Error>(parsed)) {
            c.fd.reset();
          }
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
          c.fd.reset();
        }
      }
      if (c.fd && Clock::now() >= c.deadline) c.fd.reset();
    }
    std::erase_if(connections, [](const Connection& c) { return !c.fd; });

    if (fds[1].revents & POLLIN) {
      UniqueFd fd(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (fd && peer_is_same_user(fd.get()))
        connections.push_back(Connection{std::move(fd), {}, Clock::now() + frame_timeout_});
    }
  }
}

}  // namespace platform::services::single_instance
