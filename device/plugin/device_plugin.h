#pragma once

#include <memory>

#include "device/plugin/device_state.h"
#include "platform/app/app.h"
#include "platform/app/plugin.h"

namespace dazo_device {

// The plugin's name, as pages address its commands: "plugin:dazo-device|<command>".
inline constexpr const char* kDevicePluginName = "dazo-device";

// The plugin "dazo-device" managing the given state.
std::unique_ptr<platform::app::Plugin> make_device_plugin(std::shared_ptr<DeviceState> state);

// The plugin with the shell's DeviceState: only the media domain.
std::unique_ptr<platform::app::Plugin> make_device_plugin();

// Registers the state as managed; a DeviceState registered already stays.
platform::Status device_plugin_setup(platform::app::App& app, std::shared_ptr<DeviceState> state);

// The command router: starts the three device commands as tasks on the async
// runtime and reports them handled at once; any other name is not ours.
bool device_invoke_handler(platform::app::App& app, platform::ipc::Invoke& call);

// Ends every lease when a load starts in any web view; a finished load does nothing.
void device_page_load_hook(platform::app::App& app, platform::webview::Window& window,
                           platform::webview::PageLoadEvent event);

}  // namespace dazo_device
