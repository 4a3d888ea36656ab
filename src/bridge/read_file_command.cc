#include "platform/ipc/args.h"
#include "src/bridge/command_table.h"
#include "src/links/opened_files.h"

namespace dazo_desktop::bridge {
namespace {

void desktop_read_file(platform::app::App& app, platform::ipc::Invoke& call) {
  auto desktop = desktop_state_arg(app, call.command());
  if (!desktop) return call.reject(desktop.message());
  auto path = platform::ipc::Args(call).text("path");
  if (!path) return call.reject(path.message());
  auto opened = links::open_opened_file(**desktop, *path);
  if (!opened) return call.reject(opened.message());
  call.resolve_file(std::move(opened->fd), opened->size);
}

}  // namespace

void add_read_file_command(CommandTable& table) { table["desktop_read_file"] = desktop_read_file; }

}  // namespace dazo_desktop::bridge
