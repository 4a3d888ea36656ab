#pragma once

namespace platform::services::updater {

// libsodium must be initialised once before use; safe from any thread.
void ensure_sodium();

}  // namespace platform::services::updater
