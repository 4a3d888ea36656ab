#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/base/result.h"
#include "platform/base/unique_fd.h"
#include "src/desktop_sync/sidecar_process.h"
#include "src/desktop_sync/sidecar_program.h"

namespace dazo_desktop::desktop_sync {

// A one-shot exchange begun without blocking: its sidecar started and given
// what of the request its input takes at once. Writing the rest and waiting
// for the reply and the end are finish()'s, on whatever thread may wait.
class StartedExchange {
 public:
  StartedExchange(StartedExchange&&) noexcept = default;
  StartedExchange& operator=(StartedExchange&&) noexcept = default;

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

  SidecarProcess child_;
  platform::UniqueFd input_;
  std::string line_;
  std::size_t written_ = 0;
  bool no_input_ = false;
  std::optional<std::string> write_error_;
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
