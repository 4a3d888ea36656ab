#include "src/desktop_sync/sidecar_exchange.h"

#include <fcntl.h>

#include <string_view>
#include <utility>

#include "src/desktop_sync/line_reader.h"
#include "src/desktop_sync/pipe_write.h"
#include "src/desktop_sync/sidecar_reply.h"
#include "src/desktop_sync/sidecar_request.h"

namespace dazo_desktop::desktop_sync {

platform::Result<StartedExchange> start_sync_sidecar(const nlohmann::json& request) {
  return start_sync_sidecar(sync_sidecar_program(), request);
}

platform::Result<StartedExchange> start_sync_sidecar(const SidecarProgram& program,
                                                     const nlohmann::json& request) {
  auto started = SidecarProcess::start(program);
  if (!started) {
    return platform::make_error("Project folder sync is not part of this DAZO build yet (" + program.display +
                                ": " + started.message() + ").");
  }
  StartedExchange exchange(std::move(*started), SidecarRequest::line(request));
  exchange.begin();
  return exchange;
}

platform::Result<nlohmann::json> run_sync_sidecar(const nlohmann::json& request) {
  return run_sync_sidecar(sync_sidecar_program(), request);
}

platform::Result<nlohmann::json> run_sync_sidecar(const SidecarProgram& program,
                                                  const nlohmann::json& request) {
  auto started = start_sync_sidecar(program, request);
  if (!started) return std::move(started).error();
  return std::move(*started).finish();
}

StartedExchange::StartedExchange(SidecarProcess child, std::string line)
    : child_(std::move(child)), line_(std::move(line)) {}

void StartedExchange::begin() {
  input_ = child_.take_stdin();
  if (!input_) {
    no_input_ = true;
    return;
  }
  // A request that fits the pipe is handed over here and now; the sidecar
  // then starts on it while whoever finishes the exchange gets going.
  ::fcntl(input_.get(), F_SETFL, ::fcntl(input_.get(), F_GETFL) | O_NONBLOCK);
  auto written = write_without_sigpipe(input_.get(), line_);
  if (!written) {
    write_error_ = written.message();
    return;
  }
  written_ = *written;
  // End of input: the sidecar reads exactly one line.
  if (written_ == line_.size()) input_.reset();
}

platform::Result<nlohmann::json> StartedExchange::finish() && {
  SidecarProcess& child = child_;
  if (no_input_) {
    child.finish();
    return platform::make_error("sidecar stdin unavailable");
  }
  if (!write_error_ && input_) {
    const std::string_view rest = std::string_view(line_).substr(written_);
    if (auto written = write_all_without_sigpipe(input_.get(), rest, std::nullopt, child.error_fd());
        !written)
      write_error_ = written.message();
  }
  if (write_error_) {
    // The request never got through whole, so there is nothing for the
    // sidecar to finish; one that stopped reading but runs on would hold
    // this call forever.
    input_.reset();
    child.kill();
    child.finish();
    return platform::make_error("sidecar write failed: " + *write_error_);
  }
  input_.reset();

  platform::UniqueFd output = child.take_stdout();
  if (!output) {
    child.finish();
    return platform::make_error("sidecar stdout unavailable");
  }
  // The exchange ends when the sidecar does, not when the last holder of
  // its output (a child it left behind) lets go. One wait on this thread
  // serves the output, the sidecar's end and its standard error.
  LineReader reader(output.get(), child.ended_fd(), child.error_fd());
  for (;;) {
    auto line = reader.next_line();
    if (!line) {
      // The exchange ends here, so a sidecar that would go on writing (a
      // line without end) or waiting must not hold it.
      child.kill();
      child.wait(std::move(output));
      return platform::make_error("sidecar read failed: " + line.message());
    }
    if (!line->has_value()) {
      child.wait(std::move(output));
      return platform::make_error("sidecar returned no JSON response");
    }
    std::optional<SidecarReply> reply = SidecarReply::from_line(**line);
    if (!reply) continue;
    // Whatever follows the reply is never looked at, but it is still read
    // away so that a sidecar writing more before it exits cannot stall.
    child.wait(std::move(output));
    return std::move(*reply).outcome();
  }
}

}  // namespace dazo_desktop::desktop_sync
