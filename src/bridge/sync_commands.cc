#include <exception>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/runtime/main_thread.h"
#include "src/bridge/command_table.h"
#include "src/desktop_sync/desktop_sync.h"
#include "src/desktop_sync/folder_picker.h"

namespace dazo_desktop::bridge {
namespace {

using platform::app::App;
using platform::ipc::Args;
using platform::ipc::Invoke;
namespace sync = desktop_sync;

constexpr const char* kSyncEvent = "desktop-sync-event";

// The registered watch state for a command's "state" argument, or the
// framework's text for a state that was never registered.
platform::Result<sync::DesktopSyncState*> sync_state_arg(App& app, const std::string& command) {
  if (auto* state = app.try_state<sync::DesktopSyncState>()) return state;
  return platform::make_error("state not managed for field `state` on command `" + command +
                              "`. You must call `.manage()` before using this command");
}

// A one-shot request waits for its sidecar to answer and end, which may take
// as long as the sidecar likes: the wait runs on a thread of the runtime's
// blocking pool and the call is answered from there (the answer reaches the
// page through the main loop), so the window, the tray and other commands
// stay live meanwhile. Arguments are taken first, on the calling thread.
void answer_when_done(App& app, Invoke& call, std::function<platform::Result<nlohmann::json>()> request) {
  app.runtime().spawn_blocking([call, request = std::move(request)]() mutable {
    try {
      answer(call, request());
    } catch (const std::exception& e) {
      call.reject(e.what());
    }
    // The call holds the calling window; if that closed meanwhile, it must
    // still be let go of on the main thread.
    platform::runtime::post_to_main([done = std::move(call)] {});
  });
}

void desktop_sync_ping(App& app, Invoke& call) {
  answer_when_done(app, call, [] { return sync::desktop_sync_ping(); });
}

void desktop_sync_detect(App& app, Invoke& call) {
  answer_when_done(app, call, [] { return sync::desktop_sync_detect(); });
}

void desktop_sync_doctor(App& app, Invoke& call) {
  auto root = Args(call).text("root");
  if (!root) return call.reject(root.message());
  answer_when_done(app, call, [root = *root] { return sync::desktop_sync_doctor(root); });
}

void desktop_sync_clone(App& app, Invoke& call) {
  Args args(call);
  auto dir = args.text("dir");
  if (!dir) return call.reject(dir.message());
  auto brain = args.text("brain");
  if (!brain) return call.reject(brain.message());
  answer_when_done(app, call, [dir = *dir, brain = *brain] { return sync::desktop_sync_clone(dir, brain); });
}

void desktop_sync_start_watch(App& app, Invoke& call) {
  auto state = sync_state_arg(app, call.command());
  if (!state) return call.reject(state.message());
  auto root = Args(call).text("root");
  if (!root) return call.reject(root.message());
  // Runs on the watch's reader thread; the event reaches the pages on the
  // main thread.
  auto sink = [&app](const nlohmann::json& value) { (void)app.emit(kSyncEvent, value); };
  answer(call, sync::desktop_sync_start_watch(**state, *root, sink));
}

void desktop_sync_stop_watch(App& app, Invoke& call) {
  auto state = sync_state_arg(app, call.command());
  if (!state) return call.reject(state.message());
  call.resolve(sync::desktop_sync_stop_watch(**state));
}

void desktop_sync_status(App& app, Invoke& call) {
  auto state = sync_state_arg(app, call.command());
  if (!state) return call.reject(state.message());
  call.resolve(sync::desktop_sync_status(**state));
}

// Answered later like the one-shot requests: the dialog is waited for on a
// thread of the runtime's blocking pool, so an open dialog never holds a
// worker that other tasks need.
void desktop_sync_pick_folder(App& app, Invoke& call) {
  answer_when_done(app, call, [&app]() -> platform::Result<nlohmann::json> {
    try {
      return sync::pick_project_folder(app);
    } catch (...) {
      return nlohmann::json();  // no error reaches the page from the picker: nothing chosen
    }
  });
}

}  // namespace

void add_sync_commands(CommandTable& table) {
  table["desktop_sync_ping"] = desktop_sync_ping;
  table["desktop_sync_detect"] = desktop_sync_detect;
  table["desktop_sync_doctor"] = desktop_sync_doctor;
  table["desktop_sync_clone"] = desktop_sync_clone;
  table["desktop_sync_start_watch"] = desktop_sync_start_watch;
  table["desktop_sync_stop_watch"] = desktop_sync_stop_watch;
  table["desktop_sync_status"] = desktop_sync_status;
  table["desktop_sync_pick_folder"] = desktop_sync_pick_folder;
}

}  // namespace dazo_desktop::bridge
