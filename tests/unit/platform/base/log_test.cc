#include "platform/base/log.h"

#include <gtest/gtest.h>

#include "tests/support/stderr_capture.h"

namespace {

// Lines from many threads staying whole is shown by the update diagnostics'
// concurrent writers, which write through log_line.
TEST(LogLine, WritesTagAndTextAsOneLine) {
  dazo_test::StderrCapture err;
  platform::log_line("tray", "the tray icon is not shown: no host");
  platform::log_line("x", "");
  EXPECT_EQ(err.text(), "[tray] the tray icon is not shown: no host\n[x] \n");
  EXPECT_EQ(platform::log_text("webview", "content rules not compiled: x"),
            "[webview] content rules not compiled: x");
}

}  // namespace
