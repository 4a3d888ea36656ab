#include "platform/webview/gtk_main.h"

#include <gtk/gtk.h>

#include "platform/runtime/main_thread.h"

namespace platform::webview {

bool init_toolkit() {
  runtime::mark_main_thread();
  return gtk_init_check(nullptr, nullptr);
}

void run_main_loop() { gtk_main(); }

}  // namespace platform::webview
