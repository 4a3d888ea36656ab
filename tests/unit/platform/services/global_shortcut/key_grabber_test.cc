/*
 * Runs real key grabs against a private X server, with xdotool typing the chords. The handler
 * given to a grabber appends each event to a Seen record under its mutex, and the test sleeps on
 * the record's condition variable until enough events have come. Further cases cover a chord that
 * another client holds, opening without DISPLAY, and the equality and ids of chords.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/services/global_shortcut/x11_key_grabber.h"
#include "tests/support/private_display.h"

namespace {

using namespace platform::services::global_shortcut;
using namespace std::chrono_literals;

// A private X server, so the grabs meet no other client but the test's own.
const auto* const kXvfb = ::testing::AddGlobalTestEnvironment(new dazo_test::PrivateDisplay());

// The handler keeps a pointer to this object, so a Seen has to outlive its grabber; the tests
// declare it first for that reason.
struct Seen {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<Shortcut, ShortcutState>> events;

  X11KeyGrabber::Handler handler() {
    return [this](const Shortcut& s, ShortcutState state) {
      std::lock_guard lock(mutex);
      events.emplace_back(s, state);
      changed.notify_all();
    };
  }
  // Returns once at least count events are there, counting those that came before the call, or
  // false after 20 seconds. A surplus shows only in an exact size check.
  bool wait_for(std::size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 20s, [&] { return events.size() >= count; });
  }
};

void xdotool(const std::string& args) { ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args; }

TEST(X11KeyGrabber, PressesAndReleasesOfTheChordReachTheHandlerWhateverTheLockKeys) {
  Seen seen;
  auto grabber = X11KeyGrabber::open(seen.handler());
  ASSERT_TRUE(grabber.ok()) << grabber.message();
  const Shortcut chord(kAlt | kShift, "Space");
  ASSERT_TRUE((*grabber)->grab(chord).ok());

  xdotool("key alt+shift+space");
  // One stroke of the chord makes two events, a press and a release, so the three strokes bring
  // the total to 2, 4 and 6.
  ASSERT_TRUE(seen.wait_for(2));
  xdotool("key Caps_Lock");  // the lock state now rides on every key event
  xdotool("key alt+shift+space");
  ASSERT_TRUE(seen.wait_for(4));
  xdotool("key Caps_Lock");
  xdotool("key shift+space");  // not the chord
  xdotool("key alt+shift+space");
  ASSERT_TRUE(seen.wait_for(6));

  // The grabber is still open, so the record is read under its mutex.
  std::lock_guard lock(seen.mutex);
  ASSERT_EQ(seen.events.size(), 6u);
  for (std::size_t i = 0; i < seen.events.size(); ++i) {
    EXPECT_EQ(seen.events[i].first, chord);
    EXPECT_EQ(seen.events[i].second, i % 2 == 0 ? ShortcutState::Pressed : ShortcutState::Released);
  }
}

TEST(X11KeyGrabber, AChordAnotherClientHoldsIsRefused) {
  Seen first_seen, second_seen;
  auto first = X11KeyGrabber::open(first_seen.handler());
  auto second = X11KeyGrabber::open(second_seen.handler());
  ASSERT_TRUE(first.ok() && second.ok());
  const Shortcut chord(kControl | kAlt, "F5");
  ASSERT_TRUE((*first)->grab(chord).ok());
  auto refused = (*second)->grab(chord);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.message(), "another program holds the shortcut");
  EXPECT_FALSE((*first)->grab(chord).ok()) << "a chord is registered once";

  // The refused client holds none of the lock variants either: once the
  // holder is gone, the chord can be taken.
  first->reset();
  EXPECT_TRUE((*second)->grab(chord).ok());
  // A key name that cannot be resolved fails on its own and leaves the grabber usable, as the next
  // grab shows.
  EXPECT_FALSE((*second)->grab(Shortcut(kAlt, "NoSuchKeyName")).ok());
  EXPECT_TRUE((*second)->grab(Shortcut(kAlt | kShift, "n")).ok());
}

TEST(X11KeyGrabber, NoDisplayNoGrabber) {
  // Copied before unsetenv, because the pointer from getenv need not stay valid, and put back so
  // later tests find the display.
  const std::string display = std::getenv("DISPLAY");
  unsetenv("DISPLAY");
  Seen seen;
  EXPECT_FALSE(X11KeyGrabber::open(seen.handler()).ok());
  setenv("DISPLAY", display.c_str(), 1);
}

TEST(Shortcut, EqualChordsHaveEqualIds) {
  EXPECT_EQ(Shortcut(kAlt | kShift, "Space"), Shortcut(kShift | kAlt, "Space"));
  EXPECT_NE(Shortcut(kAlt | kShift, "Space").id, Shortcut(kAlt, "Space").id);
  EXPECT_NE(Shortcut(kAlt, "Space").id, Shortcut(kAlt, "N").id);
}

}  // namespace
