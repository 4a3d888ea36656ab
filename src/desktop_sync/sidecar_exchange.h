#pragma once

#include <poll.h>

#include <array>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/base/result.h"
#include "platform/base/unique_fd.h"
#include "src/desktop_sync/line_reader.h"
#include "src/desktop_sync/sidecar_process.h"
#include "src/desktop_sync/sidecar_program.h"

namespace dazo_desktop::desktop_sync {

// A one-shot exchange with its sidecar started and given what of the request
// its input takes at once. It never blocks by itself: waits() names what to
// wait for and advance() does what the ready descriptors allow, so one wait
// serves the request's rest, the output, the standard error (read away) and
// the sidecar's end, on any thread or on a main loop.
class StartedExchange {
 public:
  // Input, output, standard error, end (a pidfd); -1 where nothing is awaited.
  using Waits = std::array<pollfd, 4>;

  StartedExchange(StartedExchange&&) noexcept = default;
  StartedExchange& operator=(StartedExchange&&) noexcept = default;

  Waits waits() const;
  // Reads and writes what the descriptors' revents allow, never waiting;
  // true once the exchange has ended (the child reaped).
  bool advance(const Waits& ready);
  // Whether the sidecar's end can be waited for with the other descriptors;
  // where it cannot, only finish() may end the exchange.
  bool end_is_awaitable() const { return child_.ended_fd() >= 0; }
  // After advance() gave true: the reply's data, or the error text.
  platform::Result<nlohmann::json> result() &&;

  // Blocks until the sidecar has answered and ended, or ended without
  // answering (a child it leaves holding its output is not waited for);
  // output that cannot be read ends the sidecar at once. Every path reaps
  // the child. The reply's data, or the error text.
  platform::Result<nlohmann::json> finish() &&;

 private:
  friend platform::Result<StartedExchange> start_sync_sidecar(const SidecarProgram& program,
                                                              const nlohmann::json& request);
  StartedExchange(SidecarProcess child, std::string line);
  void begin();
  void write_rest();
  void read_lines(bool writer_ended);
  bool end();
  void fail(std::string text, bool kill);

  SidecarProcess child_;
  platform::UniqueFd input_;
  platform::UniqueFd output_;
  platform::UniqueFd errors_;
  std::string line_;
  std::size_t written_ = 0;
  std::optional<LineReader> reader_;
  std::optional<platform::Result<nlohmann::json>> outcome_;
};

// Starts a new sidecar for one request; fails only when the program cannot
// be started, with the exchange's text for that.
platform::Result<StartedExchange> start_sync_sidecar(const nlohmann::json& request);
platform::Result<StartedExchange> start_sync_sidecar(const SidecarProgram& program,
                                                     const nlohmann::json& request);

// The whole exchange on the calling thread: start, then finish.
platform::Result<nlohmann::json> run_sync_sidecar(const nlohmann::json& request);
platform::Result<nlohmann::json> run_sync_sidecar(const SidecarProgram& program,
                                                  const nlohmann::json& request);

}  // namespace dazo_desktop::desktop_sync
