#pragma once

// Faults a state file meets on disk, shared by the tests of every file the
// program keeps: whatever is planted at its temporary name, and reads that
// must neither block nor grow without end.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace state_file_faults {

// Something planted at a save's temporary name; a save that never writes
// through it leaves `victim` as it was and creates nothing beside it.
struct Plant {
  const char* name;
  void (*plant)(const std::filesystem::path& temporary, const std::filesystem::path& victim);
};

inline std::vector<Plant> plants() {
  namespace fs = std::filesystem;
  return {
      {"a link to another file", [](const fs::path& t, const fs::path& v) { fs::create_symlink(v, t); }},
      {"a link to nothing yet",
       [](const fs::path& t, const fs::path& v) { fs::create_symlink(v.string() + ".new", t); }},
      {"a hard link to another file",
       [](const fs::path& t, const fs::path& v) { fs::create_hard_link(v, t); }},
  };
}

// Runs fn in a child held to ten seconds (and, where no sanitizer needs the
// address space, to 1 GiB), so a read that blocks or grows without end fails
// its case instead of the machine. The child's exit status (fn's result, 255
// when it threw), or empty when it did not finish.
inline std::optional<int> exit_status_in_bounded_child(const std::function<int()>& fn) {
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    ::alarm(10);
#if !defined(__SANITIZE_ADDRESS__)
    const rlimit limit{1UL << 30, 1UL << 30};
    ::setrlimit(RLIMIT_AS, &limit);
#endif
    try {
      ::_exit(fn());
    } catch (...) {
      ::_exit(255);  // never back into the test in this child
    }
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

}  // namespace state_file_faults
