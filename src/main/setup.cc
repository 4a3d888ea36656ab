#include "platform/app/app.h"
#include "platform/base/fatal.h"
#include "src/access/os_remote_capability.h"
#include "src/config/build_config.h"
#include "src/config/overrides.h"
#include "src/links/incoming_services.h"
#include "src/main/shell_main.h"
#include "src/state/desktop.h"
#include "src/tray/tray.h"
#include "src/tray/tray_setup.h"
#include "src/updates/updates_setup.h"
#include "src/window/window_builder.h"

namespace dazo_desktop {
namespace {

// Test builds only: the web views trust the test workspace's certificate for
// the home and sign-in hosts.
void trust_test_certificate(platform::app::App& app, const channel::ChannelConfig& config) {
#if DAZO_TEST_HOOKS_ENABLED
  const char* pem = std::getenv("DAZO_TEST_TLS_CERT");
  if (!pem || !*pem) return;
  std::vector<std::string> hosts{config.auth_host};
  if (config.home_url.host()) hosts.push_back(*config.home_url.host());
  if (auto trusted = app.trust_certificate_for_hosts(pem, hosts); !trusted)
    platform::fatal(std::string("cannot read test certificate ") + pem + ": " + trusted.message());
#else
  (void)app;
  (void)config;
#endif
}

}  // namespace

platform::Status setup_app(platform::app::App& app, const channel::ChannelConfig& captured) {
  const channel::ChannelConfig config = captured;
  trust_test_certificate(app, config);

  auto prefs_path = state::prefs_file_path(app.context().identifier);
  auto prefs = state::load_prefs(prefs_path);
  app.manage_shared(std::make_shared<state::Desktop>(config, prefs_path, std::move(prefs)));

  if (auto granted = app.add_capability(access::build_os_remote_capability(config.home_url.origin()));
      !granted)
    return granted;

  // The boot page's first request goes to the home origin.
  if (const auto home = config.home_url.origin(); !home.opaque)
    app.preconnect_from_assets({home.ascii_serialization()});

  if (auto main_window = window::create_main_window(app); !main_window) return main_window.error();

  if (auto tray = tray::create_tray(app); !tray) return tray;
  tray::refresh_tray(app);

  links::register_incoming(app);
  updates::start_updates(app, [](platform::app::App& ready) { tray::refresh_tray(ready); });
  return {};
}

}  // namespace dazo_desktop
