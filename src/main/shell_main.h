#pragma once

#include "platform/app/app.h"
#include "src/channel/channel_config.h"

namespace dazo_desktop {

// The program's entry: registers everything in its fixed order, builds the
// application and runs it. Never returns.
[[noreturn]] void shell_main();

// The set-up step, run once on the main thread when the event loop is ready.
platform::Status setup_app(platform::app::App& app, const channel::ChannelConfig& config);

}  // namespace dazo_desktop
