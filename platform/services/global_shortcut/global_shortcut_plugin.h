#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/app/plugin.h"
#include "platform/services/global_shortcut/shortcut.h"

namespace platform::services::global_shortcut {

class X11KeyGrabber;

// System-wide key chords. Every press and release of a registered chord goes
// to the one handler given here, on the service's own thread.
class GlobalShortcutPlugin : public app::Plugin {
 public:
  using Handler = std::function<void(app::App&, const Shortcut&, ShortcutState)>;
  explicit GlobalShortcutPlugin(Handler handler);
  ~GlobalShortcutPlugin() override;

  std::string name() const override { return "global-shortcut"; }
  Status setup(app::App& app) override;

  // Registers the chord; the work runs on the main thread, and a caller there
  // has it done in place. Fails where the display offers no global chords
  // (no X11 display) or another program holds this one.
  Status register_shortcut(const Shortcut& shortcut);

 private:
  Status register_on_main(const Shortcut& shortcut);

  Handler handler_;
  app::App* app_ = nullptr;
  std::mutex mutex_;
  std::unique_ptr<X11KeyGrabber> grabber_;
};

}  // namespace platform::services::global_shortcut
