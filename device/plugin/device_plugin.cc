#include "device/plugin/device_plugin.h"

#include <utility>

#include "device/plugin/media_commands.h"

namespace dazo_device {
namespace {

class DevicePlugin final : public platform::app::Plugin {
 public:
  explicit DevicePlugin(std::shared_ptr<DeviceState> state) : state_(std::move(state)) {}

  std::string name() const override { return kDevicePluginName; }

  platform::Status setup(platform::app::App& app) override {
    // The app owns the state from here on (or keeps the one it had).
    return device_plugin_setup(app, std::move(state_));
  }

  bool invoke(platform::app::App& app, platform::ipc::Invoke& call) override {
    return device_invoke_handler(app, call);
  }

  void on_page_load(platform::app::App& app, platform::webview::Window& window,
                    platform::webview::PageLoadEvent event) override {
    device_page_load_hook(app, window, event);
  }

 private:
  std::shared_ptr<DeviceState> state_;
};

}  // namespace

std::unique_ptr<platform::app::Plugin> make_device_plugin(std::shared_ptr<DeviceState> state) {
  return std::make_unique<DevicePlugin>(std::move(state));
}

std::unique_ptr<platform::app::Plugin> make_device_plugin() {
  return make_device_plugin(std::make_shared<DeviceState>());
}

platform::Status device_plugin_setup(platform::app::App& app, std::shared_ptr<DeviceState> state) {
  if (state) app.manage_shared<DeviceState>(std::move(state));
  return {};
}

void device_page_load_hook(platform::app::App& app, platform::webview::Window&,
                           platform::webview::PageLoadEvent event) {
  if (event != platform::webview::PageLoadEvent::Started) return;
  end_all_leases(app.state<DeviceState>());
}

}  // namespace dazo_device
