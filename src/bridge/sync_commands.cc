#include <nlohmann/json.hpp>
#include <utility>

#include "platform/app/command_state.h"
#include "platform/runtime/main_thread.h"
#include "src/bridge/command_table.h"
#include "src/desktop_sync/desktop_sync.h"
#include "src/desktop_sync/folder_picker.h"

namespace dazo_desktop::bridge {
namespace {

using platform::app::App;
using platform::ipc::Args;
using platform::ipc::Invoke;
using platform::ipc::Reply;
namespace sync = desktop_sync;

constexpr const char* kSyncEvent = "desktop-sync-event";

// A one-shot body takes its arguments and starts its sidecar on the calling
// thread; a refusal or a failed start answers at once.
using OneShotBody = platform::Result<sync::StartedExchange> (*)(App&, const Invoke&);

// The exchange then goes on from the main loop, which never waits on it: the
// window, the tray and other commands stay live however long the sidecar
// takes, and the answer goes out from the loop as soon as the sidecar has
// ended.
CommandBody answering_when_ended(OneShotBody body) {
  return [body](App& app, Invoke& call) {
    auto started = body(app, call);
    if (!started) return call.reject(started.message());
    sync::finish_on_main_loop(std::move(*started), [call](platform::Result<nlohmann::json> result) mutable {
      answer(call, std::move(result));
    });
  };
}

platform::Result<sync::StartedExchange> desktop_sync_ping(App&, const Invoke&) {
  return sync::desktop_sync_ping();
}

platform::Result<sync::StartedExchange> desktop_sync_detect(App&, const Invoke&) {
  return sync::desktop_sync_detect();
}

platform::Result<sync::StartedExchange> desktop_sync_doctor(App&, const Invoke& call) {
  auto root = Args(call).text("root");
  if (!root) return root.error();
  return sync::desktop_sync_doctor(*root);
}

platform::Result<sync::StartedExchange> desktop_sync_clone(App&, const Invoke& call) {
  Args args(call);
  auto dir = args.text("dir");
  if (!dir) return dir.error();
  auto brain = args.text("brain");
  if (!brain) return brain.error();
  return sync::desktop_sync_clone(*dir, *brain);
}

// The dialog is waited for on a thread of the runtime's blocking pool, so an
// open dialog never holds a worker that other tasks need. One trip to the
// main loop then answers the call and lets go of it there, since it holds the
// calling window.
void desktop_sync_pick_folder(App& app, Invoke& call) {
  app.runtime().spawn_blocking([&app, call]() mutable {
    nlohmann::json chosen;
    try {
      chosen = sync::pick_project_folder(app);
    } catch (...) {
      // No error reaches the page from the picker: nothing chosen.
    }
    platform::runtime::post_to_main(
        [call = std::move(call), chosen = std::move(chosen)]() mutable { call.resolve(chosen); });
  });
}

platform::Result<Reply> desktop_sync_start_watch(App& app, const Invoke& call) {
  auto state = platform::app::command_state<sync::DesktopSyncState>(app, "state", call.command());
  if (!state) return state.error();
  auto root = Args(call).text("root");
  if (!root) return root.error();
  // Runs on the watch's reader thread; the event reaches the pages on the
  // main thread.
  auto sink = [&app](const nlohmann::json& value) { (void)app.emit(kSyncEvent, value); };
  return sync::desktop_sync_start_watch(**state, *root, sink);
}

platform::Result<Reply> desktop_sync_stop_watch(App& app, const Invoke& call) {
  auto state = platform::app::command_state<sync::DesktopSyncState>(app, "state", call.command());
  if (!state) return state.error();
  return sync::desktop_sync_stop_watch(**state);
}

platform::Result<Reply> desktop_sync_status(App& app, const Invoke& call) {
  auto state = platform::app::command_state<sync::DesktopSyncState>(app, "state", call.command());
  if (!state) return state.error();
  return sync::desktop_sync_status(**state);
}

}  // namespace

void add_sync_commands(CommandTable& table) {
  table["desktop_sync_ping"] = answering_when_ended(desktop_sync_ping);
  table["desktop_sync_detect"] = answering_when_ended(desktop_sync_detect);
  table["desktop_sync_doctor"] = answering_when_ended(desktop_sync_doctor);
  table["desktop_sync_clone"] = answering_when_ended(desktop_sync_clone);
  table["desktop_sync_start_watch"] = answering(desktop_sync_start_watch);
  table["desktop_sync_stop_watch"] = answering(desktop_sync_stop_watch);
  table["desktop_sync_status"] = answering(desktop_sync_status);
  table["desktop_sync_pick_folder"] = desktop_sync_pick_folder;
}

}  // namespace dazo_desktop::bridge
