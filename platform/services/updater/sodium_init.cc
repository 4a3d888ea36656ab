#include "platform/services/updater/sodium_init.h"

#include <sodium.h>

#include "platform/base/fatal.h"

namespace platform::services::updater {

void ensure_sodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) platform::fatal("libsodium could not be initialised");
}

}  // namespace platform::services::updater
