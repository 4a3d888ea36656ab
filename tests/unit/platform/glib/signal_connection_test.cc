/*
 * Checks that a signal handler lives exactly as long as the object holding its connection, using a
 * GCancellable and a counter. One test moves the connection between holders; the other lets the
 * instance go first.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <utility>

#include "platform/glib/gobject_ptr.h"

namespace {

using platform::GRef;
using platform::SignalConnection;

void count_call(GCancellable*, gpointer data) { ++*static_cast<int*>(data); }

// The handler writes through calls, so the counter must outlive the connection.
SignalConnection count_cancels(GCancellable* cancellable, int* calls) {
  return SignalConnection(cancellable,
                          g_signal_connect(cancellable, "cancelled", G_CALLBACK(count_call), calls));
}

TEST(SignalConnection, TheHolderGoingDisconnectsTheHandler) {
  auto cancellable = GRef<GCancellable>::adopt(g_cancellable_new());
  int calls = 0;
  {
    SignalConnection kept = count_cancels(cancellable.get(), &calls);
    SignalConnection moved_to(std::move(kept));
    SignalConnection assigned;
    assigned = std::move(moved_to);
    kept = SignalConnection();  // an emptied holder owns nothing to disconnect
    g_cancellable_cancel(cancellable.get());
    EXPECT_EQ(calls, 1);
    // Cancelling an already cancelled object emits nothing, so without this reset the second
    // cancel would prove nothing about the handler.
    g_cancellable_reset(cancellable.get());
  }
  g_cancellable_cancel(cancellable.get());
  EXPECT_EQ(calls, 1);
}

TEST(SignalConnection, OutlivingTheInstanceIsHarmless) {
  // Any GLib warning about a stale instance fails the test.
  GLogLevelFlags previous =
      g_log_set_always_fatal(GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL));
  int calls = 0;
  {
    SignalConnection connection;
    {
      auto cancellable = GRef<GCancellable>::adopt(g_cancellable_new());
      // The only reference ends with the inner block, leaving the connection to a dead instance.
      connection = count_cancels(cancellable.get(), &calls);
    }
    SignalConnection moved(std::move(connection));
  }
  // The fatal mask is process-wide and would otherwise affect later tests.
  g_log_set_always_fatal(previous);
  EXPECT_EQ(calls, 0);
}

}  // namespace
