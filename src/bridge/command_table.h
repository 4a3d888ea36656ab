#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/app/app.h"
#include "platform/ipc/args.h"
#include "platform/ipc/reply.h"
#include "src/state/desktop.h"

namespace dazo_desktop::bridge {

// A command body: takes its arguments from the call and answers it.
using CommandBody = std::function<void(platform::app::App&, platform::ipc::Invoke&)>;
using CommandTable = std::map<std::string, CommandBody, std::less<>>;

// A body whose result is the answer: its reply resolves the call, its error
// rejects it. Only a body that answers later takes the call itself.
using ReplyBody = platform::Result<platform::ipc::Reply> (*)(platform::app::App&,
                                                             const platform::ipc::Invoke&);
CommandBody answering(ReplyBody body);

// A body that works on the registered Desktop: the table looks it up first, so
// a missing state is refused before any argument is read.
using DesktopReplyBody = platform::Result<platform::ipc::Reply> (*)(platform::app::App&, state::Desktop&,
                                                                    const platform::ipc::Invoke&);
CommandBody answering(DesktopReplyBody body);

// Each group of commands adds its bodies to the table.
void add_boot_commands(CommandTable& table);
void add_surface_commands(CommandTable& table);
void add_intake_commands(CommandTable& table);
void add_read_file_command(CommandTable& table);
void add_sync_commands(CommandTable& table);

}  // namespace dazo_desktop::bridge
