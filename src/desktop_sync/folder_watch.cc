#include "src/desktop_sync/folder_watch.h"

#include <fcntl.h>

#include <chrono>
#include <memory>
#include <utility>

#include "platform/runtime/threads.h"
#include "src/desktop_sync/pipe_discard.h"
#include "src/desktop_sync/pipe_write.h"
#include "src/desktop_sync/sidecar_request.h"

namespace dazo_desktop::desktop_sync {
namespace {

// The start holds the state's lock (and the page's call) while it writes; a
// sidecar that has not taken its request by then is not going to.
constexpr std::chrono::seconds kWatchLineLimit{2};

// With the state's lock held. Every error here is ignored.
void stop_held_watch(DesktopSyncState& state) {
  std::optional<SyncWatch> watch = std::move(state.watch);
  state.watch.reset();
  if (!watch) return;
  // The sidecar is killed right after, so the line must not block on a full
  // pipe of a sidecar that stopped reading: a line that does not fit is lost.
  if (watch->input) {
    platform::set_non_blocking(watch->input.get());
    (void)write_all_without_sigpipe(watch->input.get(), SidecarRequest::kStopLine);
  }
  watch->process.kill();
  watch->process.wait();
  watch->input.reset();
}

}  // namespace

platform::Result<nlohmann::json> desktop_sync_start_watch(DesktopSyncState& state, const std::string& root,
                                                          EventSink sink) {
  return desktop_sync_start_watch(state, sync_sidecar_program(), root, std::move(sink));
}

platform::Result<nlohmann::json> desktop_sync_start_watch(DesktopSyncState& state,
                                                          const SidecarProgram& program,
                                                          const std::string& root, EventSink sink) {
  std::lock_guard lock(state.mutex);
  stop_held_watch(state);

  auto started = SidecarProcess::start(program);
  if (!started) {
    return platform::make_error("Failed to start live sync (" + program.display + "): " + started.message());
  }
  SidecarProcess& child = *started;
  platform::UniqueFd input = child.take_stdin();
  if (!input) {
    child.kill();
    child.wait();
    return platform::make_error("sidecar stdin unavailable");
  }
  platform::UniqueFd output = child.take_stdout();
  if (!output) {
    input.reset();
    child.kill();
    child.wait();
    return platform::make_error("sidecar stdout unavailable");
  }

  if (auto written = write_all_without_sigpipe(input.get(), SidecarRequest::line(SidecarRequest::watch(root)),
                                               kWatchLineLimit, child.error_fd());
      !written) {
    output.reset();
    input.reset();
    // Nobody will stop this sidecar later, so it ends here.
    child.kill();
    child.wait();
    return platform::make_error("watch write failed: " + written.message());
  }

  // The reader thread also reads the sidecar's standard error away.
  platform::runtime::spawn_detached(
      [sink = std::move(sink), out = std::make_shared<platform::UniqueFd>(std::move(output)),
       err = std::make_shared<platform::UniqueFd>(child.take_stderr())] {
        sync_event_pump(sink, std::move(*out), std::move(*err));
      },
      kThreadFailure);
  state.watch = SyncWatch{std::move(child), std::move(input)};
  return nlohmann::json{{"started", true}, {"watching", root}};
}

nlohmann::json desktop_sync_stop_watch(DesktopSyncState& state) {
  std::lock_guard lock(state.mutex);
  stop_held_watch(state);
  return nlohmann::json{{"watching", false}};
}

nlohmann::json desktop_sync_status(DesktopSyncState& state) {
  bool watching = false;
  {
    std::lock_guard lock(state.mutex);
    watching = state.watch.has_value();
  }
  return nlohmann::json{{"watching", watching}};
}

}  // namespace dazo_desktop::desktop_sync
