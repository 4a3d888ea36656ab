#pragma once

#include <functional>
#include <memory>

#include "platform/base/result.h"
#include "platform/services/global_shortcut/shortcut.h"

namespace platform::services::global_shortcut {

// Grabs chords on the root window of an X display through libX11, loaded at
// run time, on a connection of its own. One thread owns that connection: it
// carries out the grabs and reports every press and release of a grabbed
// chord to the handler.
class X11KeyGrabber {
 public:
  using Handler = std::function<void(const Shortcut&, ShortcutState)>;

  // Fails when libX11 cannot be loaded or the display cannot be opened.
  static Result<std::unique_ptr<X11KeyGrabber>> open(Handler handler);
  ~X11KeyGrabber();
  X11KeyGrabber(const X11KeyGrabber&) = delete;
  X11KeyGrabber& operator=(const X11KeyGrabber&) = delete;

  // Grabs the chord with every combination of Caps Lock and Num Lock, so the
  // lock keys do not hide it. Fails when another client holds it.
  Status grab(const Shortcut& shortcut);

 private:
  struct Impl;
  explicit X11KeyGrabber(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::services::global_shortcut
