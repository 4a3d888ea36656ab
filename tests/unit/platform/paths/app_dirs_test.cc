/*
 * Checks which directories app_config_dir and app_data_home give for different values of HOME and
 * the XDG variables. The main test runs one table of environments against both resolvers, with
 * ScopedEnv setting the variables before the call and restoring them afterwards. An absolute XDG
 * value wins, then an absolute HOME, then the passwd entry. The last test removes even the passwd
 * entry by changing uid in a child process.
 */
#include "platform/paths/app_dirs.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using platform::paths::app_config_dir;
using platform::paths::app_data_home;
using Env = std::optional<std::string>;

// Sets or unsets one environment variable for the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const Env& value) : name_(name) {
    // The old value is copied before set() runs, since setenv may invalidate the pointer from
    // getenv. A variable that was unset stays nullopt, so the destructor unsets it again instead
    // of leaving it empty.
    if (const char* old = ::getenv(name)) old_ = old;
    set(value);
  }
  ~ScopedEnv() { set(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void set(const Env& value) {
    if (value) {
      ::setenv(name_, value->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // Only the pointer is kept, so the name must outlive the scope; the callers pass string
  // literals.
  const char* name_;
  Env old_;
};

std::string passwd_home() {
  const struct passwd* entry = ::getpwuid(::getuid());
  return entry ? entry->pw_dir : "";
}

struct DirCase {
  const char* name;
  Env xdg;
  Env home;
  std::string expected_base;  // "~" stands for the passwd entry's home
};

fs::path expand(const std::string& base) {
  // Only the tilde is dropped: with a passwd home of /home/u, "~/.config" becomes
  // "/home/u/.config".
  return base.starts_with("~") ? fs::path(passwd_home() + base.substr(1)) : fs::path(base);
}

TEST(AppDirs, ConfigAndDataFollowTheXdgRules) {
  const DirCase cases[] = {
      {"absolute XDG value", "/xdg", "/home/u", "/xdg"},
      {"empty XDG value", "", "/home/u", "/home/u/<sub>"},
      {"relative XDG value", "rel/dir", "/home/u", "/home/u/<sub>"},
      {"XDG unset", std::nullopt, "/home/u", "/home/u/<sub>"},
      {"HOME unset", std::nullopt, std::nullopt, "~/<sub>"},
      {"HOME empty", std::nullopt, "", "~/<sub>"},
      {"HOME relative", std::nullopt, "home/u", "~/<sub>"},
  };
  struct Kind {
    const char* variable;
    std::string sub;
    std::optional<fs::path> (*resolve)();
    std::string leaf;
  };
  const Kind kinds[] = {
      {"XDG_CONFIG_HOME", ".config", [] { return app_config_dir("org.example.app"); }, "org.example.app"},
      {"XDG_DATA_HOME", ".local/share", [] { return app_data_home(); }, ""},
  };
  for (const auto& kind : kinds) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind.variable) + ": " + c.name);
      ScopedEnv xdg(kind.variable, c.xdg);
      ScopedEnv home("HOME", c.home);
      std::string base = c.expected_base;
      // 5 is the length of "<sub>". For the data kind "/home/u/<sub>" becomes
      // "/home/u/.local/share", while "/xdg" has no marker and stays as it is.
      if (auto at = base.find("<sub>"); at != std::string::npos) base.replace(at, 5, kind.sub);
      fs::path expected = expand(base);
      // Appending an empty leaf would add a trailing slash, which lexically_normal keeps, and the
      // comparison would fail.
      if (!kind.leaf.empty()) expected /= kind.leaf;
      auto got = kind.resolve();
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(got->lexically_normal(), expected.lexically_normal());
      EXPECT_TRUE(got->is_absolute());
    }
  }
}

TEST(AppDirs, IdentifierMustBeOneFileName) {
  ScopedEnv xdg("XDG_CONFIG_HOME", "/xdg");
  EXPECT_EQ(app_config_dir("a.b.c"), fs::path("/xdg/a.b.c"));
  for (const char* bad : {"", ".", "..", "a/b", "/etc", "../x"}) {
    EXPECT_EQ(app_config_dir(bad), std::nullopt) << bad;
  }
}

// A user with no passwd entry and no HOME has no directory at all. Switching to
// such a user needs root, so the check runs only there.
TEST(AppDirs, NoHomeAnywhereGivesNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to take on a uid without a passwd entry";
  uid_t unknown = 54321;
  while (::getpwuid(unknown) != nullptr) ++unknown;
  // The uid change and the cleared variables stay in the child, so later tests keep their own
  // environment. The child leaves through _exit, which skips the exit handlers and stream buffers
  // inherited from the test program.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::unsetenv("HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
    // Exit code 2 marks a failed setuid, apart from 1 for a wrong directory.
    if (::setuid(unknown) != 0) ::_exit(2);
    bool none = !app_config_dir("org.example.app") && !app_data_home();
    ::setenv("XDG_CONFIG_HOME", "/xdg", 1);
    // An absolute XDG value is enough by itself, even when no home can be found.
    bool xdg_alone = app_config_dir("org.example.app") == fs::path("/xdg/org.example.app");
    ::_exit(none && xdg_alone ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
