#pragma once

#include <string_view>

#include "platform/app/app.h"
#include "platform/app/state_registry.h"

namespace platform::app {

// The state a command body reads as its argument `field`, or the text the page
// gets when it was never managed (a page may call before set-up manages it).
template <class T>
Result<T*> command_state(App& app, std::string_view field, std::string_view command) {
  if (T* state = app.try_state<T>()) return state;
  return unmanaged_state(field, command);
}

}  // namespace platform::app
