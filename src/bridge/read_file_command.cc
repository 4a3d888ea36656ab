#include "platform/app/command_state.h"
#include "platform/ipc/args.h"
#include "src/bridge/command_table.h"
#include "src/links/opened_files.h"

namespace dazo_desktop::bridge {
namespace {

// Answers with a stream from the opened descriptor, not a reply built in
// memory, so it takes the call itself rather than returning a reply.
void desktop_read_file(platform::app::App& app, platform::ipc::Invoke& call) {
  auto opened = [&]() -> platform::Result<links::OpenedFile> {
    auto desktop = platform::app::command_state<state::Desktop>(app, "desktop", call.command());
    if (!desktop) return desktop.error();
    auto path = platform::ipc::Args(call).text("path");
    if (!path) return path.error();
    return links::open_opened_file(**desktop, *path);
  }();
  if (!opened) return call.reject(opened.message());
  call.resolve_file(std::move(opened->fd), opened->size);
}

}  // namespace

void add_read_file_command(CommandTable& table) { table["desktop_read_file"] = desktop_read_file; }

}  // namespace dazo_desktop::bridge
