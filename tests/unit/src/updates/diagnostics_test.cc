/*
 * Pins the exact wording of the update log lines and checks that lines logged from several threads
 * to stderr come out whole.
 */
#include "src/updates/diagnostics.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/base/log.h"
#include "tests/support/stderr_capture.h"

namespace {

using namespace dazo_desktop::updates;

// Adds the tag through log_text, so the expected strings start with "[desktop]".
std::string line(std::string_view text) { return platform::log_text(kUpdateLogTag, text); }

TEST(DiagnosticLines, ReadExactlyAsTheShellWritesThem) {
  const std::pair<std::string, std::string> rows[] = {
      {line(check_failed_text("cannot reach the feed")),
       "[desktop] update check failed: cannot reach the feed"},
      {line(found_text("0.9.2", "0.9.1")), "[desktop] update 0.9.2 found (running 0.9.1)"},
      {line(verified_text("0.9.2-beta.1")),
       "[desktop] update 0.9.2-beta.1 downloaded and verified; restart to apply"},
      {line(refused_text("1.0.0", "`Download request failed with status: 404 Not Found`")),
       "[desktop] update 1.0.0 refused: `Download request failed with status: 404 Not Found`"},
  };
  for (const auto& [made, expected] : rows) EXPECT_EQ(made, expected);
}

TEST(DiagnosticLines, ConcurrentWritersNeverMixTheirLines) {
  dazo_test::StderrCapture capture;
  std::vector<std::thread> writers;
  for (int t = 0; t < 8; ++t) {
    writers.emplace_back([t] {
      // Each thread has its own version and its own letter, repeated 300 times, so a line mixed
      // from two threads matches none of the expected ones.
      const std::string text = refused_text("0.9." + std::to_string(t), std::string(300, char('a' + t)));
      for (int i = 0; i < 200; ++i) platform::log_line(kUpdateLogTag, text);
    });
  }
  // All writers have to finish before the capture is read, or lines could be missing.
  for (auto& w : writers) w.join();
  std::istringstream in(capture.text());
  // A multiset keeps repeats, so the 8 * 200 = 1600 lines can be counted per thread whatever order
  // they arrived in.
  std::multiset<std::string> seen;
  // This local hides the function of the same name inside the loop only; the check below calls the
  // function again.
  for (std::string line; std::getline(in, line);) seen.insert(line);
  ASSERT_EQ(seen.size(), 8u * 200u);
  for (int t = 0; t < 8; ++t) {
    EXPECT_EQ(seen.count(line(refused_text("0.9." + std::to_string(t), std::string(300, char('a' + t))))),
              200u);
  }
}

}  // namespace
