#include <exception>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <utility>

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

// What a command waits for off the main thread; its result answers the call.
using Wait = std::function<platform::Result<nlohmann::json>()>;
// A body that takes its arguments on the calling thread (a refusal answers at
// once) and hands back what is then waited for.
using WaitingBody = platform::Result<Wait> (*)(App&, const Invoke&);

// A one-shot request waits for its sidecar to answer and end, which may take
// as long as the sidecar likes: the wait runs on a thread of the runtime's
// blocking pool, so the window, the tray and other commands stay live
// meanwhile. One trip to the main loop then answers the call and lets go of
// it there, since it holds the calling window.
CommandBody answering_later(WaitingBody body) {
  return [body](App& app, Invoke& call) {
    auto wait = body(app, call);
    if (!wait) return call.reject(wait.message());
    app.runtime().spawn_blocking([call, wait = std::move(wait).value()]() mutable {
      platform::Result<nlohmann::json> result = nlohmann::json();
      try {
        result = wait();
      } catch (const std::exception& e) {
        result = platform::make_error(e.what());
      }
      platform::runtime::post_to_main([call = std::move(call), result = std::move(result)]() mutable {
        answer(call, std::move(result));
      });
    });
  };
}

// The registered watch state for a command's "state" argument, or the
// framework's text for a state that was never registered.
platform::Result<sync::DesktopSyncState*> sync_state_arg(App& app, const std::string& command) {
  if (auto* state = app.try_state<sync::DesktopSyncState>()) return state;
  return platform::make_error("state not managed for field `state` on command `" + command +
                              "`. You must call `.manage()` before using this command");
}

// The sidecar is started on the calling thread, so that it is at work on the
// request while the wait for it is set up.
platform::Result<Wait> waiting_for(platform::Result<sync::StartedExchange> started) {
  if (!started) return std::move(started).error();
  auto exchange = std::make_shared<sync::StartedExchange>(std::move(*started));
  return Wait([exchange] { return std::move(*exchange).finish(); });
}

platform::Result<Wait> desktop_sync_ping(App&, const Invoke&) {
  return waiting_for(sync::desktop_sync_ping());
}

platform::Result<Wait> desktop_sync_detect(App&, const Invoke&) {
  return waiting_for(sync::desktop_sync_detect());
}

platform::Result<Wait> desktop_sync_doctor(App&, const Invoke& call) {
  auto root = Args(call).text("root");
  if (!root) return root.error();
  return waiting_for(sync::desktop_sync_doctor(*root));
}

platform::Result<Wait> desktop_sync_clone(App&, const Invoke& call) {
  Args args(call);
  auto dir = args.text("dir");
  if (!dir) return dir.error();
  auto brain = args.text("brain");
  if (!brain) return brain.error();
  return waiting_for(sync::desktop_sync_clone(*dir, *brain));
}

// The dialog is waited for off the main thread too, so an open dialog never
// holds a worker that other tasks need.
platform::Result<Wait> desktop_sync_pick_folder(App& app, const Invoke&) {
  return Wait([&app]() -> platform::Result<nlohmann::json> {
    try {
      return sync::pick_project_folder(app);
    } catch (...) {
      return nlohmann::json();  // no error reaches the page from the picker: nothing chosen
    }
  });
}

platform::Result<Reply> desktop_sync_start_watch(App& app, const Invoke& call) {
  auto state = sync_state_arg(app, call.command());
  if (!state) return state.error();
  auto root = Args(call).text("root");
  if (!root) return root.error();
  // Runs on the watch's reader thread; the event reaches the pages on the
  // main thread.
  auto sink = [&app](const nlohmann::json& value) { (void)app.emit(kSyncEvent, value); };
  return sync::desktop_sync_start_watch(**state, *root, sink);
}

platform::Result<Reply> desktop_sync_stop_watch(App& app, const Invoke& call) {
  auto state = sync_state_arg(app, call.command());
  if (!state) return state.error();
  return sync::desktop_sync_stop_watch(**state);
}

platform::Result<Reply> desktop_sync_status(App& app, const Invoke& call) {
  auto state = sync_state_arg(app, call.command());
  if (!state) return state.error();
  return sync::desktop_sync_status(**state);
}

}  // namespace

void add_sync_commands(CommandTable& table) {
  table["desktop_sync_ping"] = answering_later(desktop_sync_ping);
  table["desktop_sync_detect"] = answering_later(desktop_sync_detect);
  table["desktop_sync_doctor"] = answering_later(desktop_sync_doctor);
  table["desktop_sync_clone"] = answering_later(desktop_sync_clone);
  table["desktop_sync_start_watch"] = answering(desktop_sync_start_watch);
  table["desktop_sync_stop_watch"] = answering(desktop_sync_stop_watch);
  table["desktop_sync_status"] = answering(desktop_sync_status);
  table["desktop_sync_pick_folder"] = answering_later(desktop_sync_pick_folder);
}

}  // namespace dazo_desktop::bridge
