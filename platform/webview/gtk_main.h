#pragma once

namespace platform::webview {

// Initialises GTK on the calling thread, which becomes the main thread.
// Returns false when no display can be opened.
bool init_toolkit();
void run_main_loop();

}  // namespace platform::webview
