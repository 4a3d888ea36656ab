#include "src/bridge/dispatcher.h"

#include "platform/app/command_state.h"
#include "src/bridge/command_table.h"

namespace dazo_desktop::bridge {
namespace {

const CommandTable& commands() {
  static const CommandTable table = [] {
    CommandTable t;
    add_boot_commands(t);
    add_surface_commands(t);
    add_intake_commands(t);
    add_read_file_command(t);
    add_sync_commands(t);
    return t;
  }();
  return table;
}

}  // namespace

CommandBody answering(ReplyBody body) {
  return [body](platform::app::App& app, platform::ipc::Invoke& call) {
    platform::ipc::answer(call, body(app, call));
  };
}

CommandBody answering(DesktopReplyBody body) {
  return [body](platform::app::App& app, platform::ipc::Invoke& call) {
    auto desktop = platform::app::command_state<state::Desktop>(app, "desktop", call.command());
    if (!desktop) return platform::ipc::answer(call, desktop.error());
    platform::ipc::answer(call, body(app, **desktop, call));
  };
}

bool app_invoke_handler(platform::app::App& app, platform::ipc::Invoke& call) {
  const auto& table = commands();
  auto it = table.find(call.command());
  if (it == table.end()) return false;
  it->second(app, call);
  return true;
}

}  // namespace dazo_desktop::bridge
