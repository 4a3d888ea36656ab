#pragma once

namespace platform::updater {

// libsodium must be initialised once before use; safe from any thread.
void ensure_sodium();

}  // namespace platform::updater
