/*
 * Runs scripted sidecars through an exchange that hands over its result from the GLib main loop,
 * and checks the answer as well as that the loop kept turning. A round sets its script, starts the
 * sidecar, passes it on with a callback, then iterates the default context until the callback has
 * filled the result or 30 seconds are over. A 5 ms timer on the same context does the counting.
 */
#include "src/desktop_sync/main_loop_exchange.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <optional>
#include <string>

#include "sidecar_test_support.h"
#include "src/desktop_sync/sidecar_request.h"

namespace {

using dazo_desktop::desktop_sync::finish_on_main_loop;
using dazo_desktop::desktop_sync::SidecarRequest;
using dazo_desktop::desktop_sync::start_sync_sidecar;
using namespace desktop_sync_test;

// The exchange finished from this thread's main loop, which must keep running
// meanwhile: a timer counts the loop's turns until the result arrives.
TEST(MainLoopExchange, TheLoopRunsOnWhileTheSidecarWorks) {
  // Every script holds a sleep, so the timer has time to fire before the answer.
  const ScriptedCase cases[] = {
      {"a reply after a pause", "read\nsleep 300\nout {\"ok\":true,\"data\":1}", true, 1, ""},
      {"10 MiB of standard error, then the reply",
       "read\nfill 2 10485760\nsleep 100\nout {\"ok\":true,\"data\":2}", true, 2, ""},
      {"a reply in parts, then it dies leaving a child on its output",
       "linger {linger}\nread\nput {\"ok\":\nsleep 100\nput true,\"data\":3}", true, 3, ""},
      {"a line past the bound", "read\nsleep 100\nfill 1 33554432\nhang", false, nullptr,
       "sidecar read failed: a line of output is longer than 16 MiB"},
      {"silence", "read\nsleep 100", false, nullptr, "sidecar returned no JSON response"},
  };
  for (const ScriptedCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    set_case_script(c, dir);

    int turns = 0;
    // This timer also wakes the blocking iterations below, so the deadline is looked at again even
    // when nothing else happens.
    const guint timer = g_timeout_add(
        5,
        +[](gpointer count) -> gboolean {
          ++*static_cast<int*>(count);
          return G_SOURCE_CONTINUE;
        },
        &turns);
    auto started = start_sync_sidecar(SidecarRequest::ping());
    ASSERT_TRUE(started.ok()) << started.message();
    std::optional<platform::Result<nlohmann::json>> result;
    int turns_before_result = -1;
    finish_on_main_loop(std::move(*started), [&](platform::Result<nlohmann::json> r) {
      // Counted inside the callback, since turns after the result prove nothing.
      turns_before_result = turns;
      result = std::move(r);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!result && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
    // The timer points at this round's counter, so it must go before the round ends.
    g_source_remove(timer);
    expect_case_answer(c, dir, result);
    if (result) {
      EXPECT_GT(turns_before_result, 0) << "the loop did not turn while the sidecar worked";
    }
  }
}

}  // namespace
