#pragma once

#include "platform/app/app.h"

namespace dazo_desktop::bridge {

// The shell's one entry point for the page's commands: true when the name is
// one of the shell's commands (the call is then answered or handed to a task).
bool app_invoke_handler(platform::app::App& app, platform::ipc::Invoke& call);

}  // namespace dazo_desktop::bridge
