#pragma once

#include <span>
#include <string_view>

#include "platform/app/app.h"
#include "platform/ipc/reply.h"

namespace dazo_desktop::intake {

// The intake queue is not kept by this shell: each command takes its
// arguments, keeps nothing and answers a fixed value, so a page sees an empty
// queue and no stored token.

// A body and the name the page calls it by.
struct IntakeCommand {
  std::string_view name;
  platform::Result<platform::ipc::Reply> (*body)(platform::app::App& app, const platform::ipc::Invoke& call);
};

// Every intake command, for the command table.
std::span<const IntakeCommand> intake_commands();

}  // namespace dazo_desktop::intake
