#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <thread>

#include "src/state/prefs.h"
#include "tests/unit/src/state/test_support.h"

namespace {

namespace fs = std::filesystem;
using dazo_desktop::state::Prefs;
using dazo_desktop::state::prefs_to_json;
using dazo_desktop::state::save_prefs;

// Sizes vary from save to save so that a torn or truncated file shows.
Prefs content(uint64_t i) {
  return Prefs{i % 2 ? "dark" : "light", "/route/" + std::to_string(i) + std::string(i % 3 * 20000, 'x')};
}

std::string text_of(uint64_t i) { return *prefs_to_json(content(i)); }

// Blocks until one byte arrives; false at end of file.
bool read_byte(int fd) {
  char c;
  for (;;) {
    ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    return n == 1;
  }
}

// A child saves content(first), content(first + 1), … and reports each
// finished save with one byte on a pipe, until it is killed.
[[noreturn]] void save_forever(const fs::path& path, uint64_t first, int report_fd) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  for (uint64_t i = first;; ++i) {
    (void)save_prefs(path, content(i));
    char c = 1;
    if (::write(report_fd, &c, 1) != 1) ::_exit(1);
  }
}

TEST(SavePrefsCrash, AKillLeavesTheOldOrTheNewFile) {
  dazo_test::TempDir dir;
  const fs::path path = dir.path() / "cfg" / "desktop.json";
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);

  ASSERT_TRUE(save_prefs(path, content(0)).ok());
  std::string previous = text_of(0);
  uint64_t next = 1;
  int caught_mid_save = 0;

  for (int round = 0; round < 200; ++round) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      save_forever(path, next, fds[1]);
    }
    ::close(fds[1]);

    // Let a few saves finish, then kill at an arbitrary point of the next.
    uint64_t done = 0;
    const int wait_for = static_cast<int>(rng() % 3);
    for (int k = 0; k < wait_for; ++k) {
      ASSERT_TRUE(read_byte(fds[0])) << "saving child ended early";
      ++done;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 2000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "saving child exited by itself";
    while (read_byte(fds[0])) ++done;
    ::close(fds[0]);

    // Either the last finished save or the one under way when the kill came.
    const std::string last_done = done > 0 ? text_of(next + done - 1) : previous;
    const std::string under_way = text_of(next + done);
    const std::string now = dazo_test::read_file(path);
    ASSERT_TRUE(now == last_done || now == under_way)
        << "round " << round << ": " << now.size() << " bytes: " << now.substr(0, 60);
    if (now == under_way) ++caught_mid_save;
    previous = now;
    next += done + 1;
  }
  RecordProperty("caught_mid_save", caught_mid_save);
}

}  // namespace
