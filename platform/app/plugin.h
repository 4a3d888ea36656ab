#pragma once

#include <string>

#include "platform/base/result.h"
#include "platform/ipc/invoke.h"
#include "platform/webview/window.h"

namespace platform::app {

class App;

// A plugin: a name, and three hooks the framework calls. Its commands are
// addressed by pages as "plugin:<name>|<command>".
class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string name() const = 0;
  // Called once, in registration order, when the application is built.
  virtual Status setup(App&) { return {}; }
  // The command router: true when the plugin takes the call (and answers it,
  // now or later from any thread).
  virtual bool invoke(App&, ipc::Invoke&) { return false; }
  // Called on the main thread for every page load of every web view.
  virtual void on_page_load(App&, webview::Window&, webview::PageLoadEvent) {}
};

}  // namespace platform::app
