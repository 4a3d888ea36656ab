#include "platform/ipc/args.h"
#include "src/bridge/command_table.h"
#include "src/links/opened_files.h"

namespace dazo_desktop::bridge {
namespace {

platform::Result<platform::ipc::Reply> desktop_read_file(platform::app::App& app,
                                                         const platform::ipc::Invoke& call) {
  auto desktop = desktop_state_arg(app, call.command());
  if (!desktop) return desktop.error();
  auto path = platform::ipc::Args(call).text("path");
  if (!path) return path.error();
  auto bytes = links::read_opened_file(**desktop, *path);
  if (!bytes) return bytes.error();
  return std::move(*bytes);
}

}  // namespace

void add_read_file_command(CommandTable& table) { table["desktop_read_file"] = answering(desktop_read_file); }

}  // namespace dazo_desktop::bridge
