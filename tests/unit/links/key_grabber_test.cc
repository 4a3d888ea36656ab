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

namespace {

using namespace platform::services::global_shortcut;
using namespace std::chrono_literals;

// A private X server, so the grabs meet no other client but the test's own.
class XvfbEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    setenv("DISPLAY", (":" + number).c_str(), 1);
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
};

const auto* const kXvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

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
  ASSERT_TRUE(seen.wait_for(2));
  xdotool("key Caps_Lock");  // the lock state now rides on every key event
  xdotool("key alt+shift+space");
  ASSERT_TRUE(seen.wait_for(4));
  xdotool("key Caps_Lock");
  xdotool("key shift+space");  // not the chord
  xdotool("key alt+shift+space");
  ASSERT_TRUE(seen.wait_for(6));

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
  EXPECT_FALSE((*second)->grab(Shortcut(kAlt, "NoSuchKeyName")).ok());
  EXPECT_TRUE((*second)->grab(Shortcut(kAlt | kShift, "n")).ok());
}

TEST(X11KeyGrabber, NoDisplayNoGrabber) {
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
