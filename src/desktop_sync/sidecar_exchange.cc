#include "src/desktop_sync/sidecar_exchange.h"

#include <optional>
#include <string>
#include <utility>

#include "src/desktop_sync/line_reader.h"
#include "src/desktop_sync/pipe_write.h"
#include "src/desktop_sync/sidecar_process.h"
#include "src/desktop_sync/sidecar_reply.h"
#include "src/desktop_sync/sidecar_request.h"

namespace dazo_desktop::desktop_sync {

platform::Result<nlohmann::json> run_sync_sidecar(const nlohmann::json& request) {
  return run_sync_sidecar(sync_sidecar_program(), request);
}

platform::Result<nlohmann::json> run_sync_sidecar(const SidecarProgram& program,
                                                  const nlohmann::json& request) {
  auto started = SidecarProcess::start(program);
  if (!started) {
    return platform::make_error("Project folder sync is not part of this DAZO build yet (" + program.display +
                                ": " + started.message() + ").");
  }
  SidecarProcess& child = *started;

  platform::UniqueFd input = child.take_stdin();
  if (!input) {
    child.finish();
    return platform::make_error("sidecar stdin unavailable");
  }
  if (auto written = write_all_without_sigpipe(input.get(), SidecarRequest::line(request), std::nullopt,
                                               child.error_fd());
      !written) {
    // The request never got through whole, so there is nothing for the
    // sidecar to finish; one that stopped reading but runs on would hold
    // this call forever.
    child.kill();
    child.finish();
    return platform::make_error("sidecar write failed: " + written.message());
  }
  // End of input: the sidecar reads exactly one line.
  input.reset();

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
