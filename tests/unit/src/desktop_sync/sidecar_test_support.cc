/*
 * Carries scripts to the sidecar through an environment variable, gets pids back through files,
 * and asks /proc and waitpid what became of a process. set_case_script and expect_case_answer
 * belong before and after one exchange and need the same TempDir, as they share the file names pid
 * and linger in it.
 */
#include "sidecar_test_support.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace desktop_sync_test {

void set_sidecar_script(const std::string& script) {
  ::setenv("DAZO_TEST_SIDECAR_SCRIPT", script.c_str(), 1);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is tried before the clock, so one that already holds succeeds with any time-out.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::size_t peak_memory_bytes() {
  std::istringstream status(read_file("/proc/self/status"));
  for (std::string line; std::getline(status, line);) {
    // The kernel gives this figure in units of 1024 bytes: "VmHWM: 2048 kB" becomes 2097152.
    // stoull skips the blanks and stops at the unit.
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

// Writing 5 here makes Linux set the peak back to the present resident size.
void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }

pid_t read_pid(const std::string& path) {
  const std::string text = read_file(path);
  return text.empty() ? -1 : static_cast<pid_t>(std::stol(text));
}

bool reaped(pid_t pid) {
  int status = 0;
  // ECHILD means the pid is no child of ours any more. A child that has ended but was not waited
  // for is reaped by this very call, which then gives false, so asking a second time would give
  // true. The pid must be positive because waitpid takes -1 as any child.
  return pid > 0 && ::waitpid(pid, &status, WNOHANG) < 0 && errno == ECHILD;
}

bool is_zombie(pid_t pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  // The program name in parentheses may itself hold a parenthesis, so the last one counts: in "42
  // (a) b) Z 1" the state is two characters after it.
  const std::size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z';
}

dazo_desktop::desktop_sync::EventSink EventCollector::sink() {
  // The captured pointer keeps the collector alive as long as the sink; shared_from_this needs an
  // object already held by a shared_ptr, as make() gives.
  return [self = shared_from_this()](const nlohmann::json& value) {
    std::lock_guard lock(self->mutex_);
    self->events_.push_back(value);
    self->changed_.notify_all();
  };
}

std::vector<nlohmann::json> EventCollector::wait_for(std::size_t n) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, std::chrono::seconds(60), [&] { return events_.size() >= n; });
  return events_;
}

void set_case_script(const ScriptedCase& c, const TempDir& dir) {
  std::string script = "pid " + dir.file("pid") + "\n" + c.script;
  if (auto at = script.find("{linger}"); at != std::string::npos) script.replace(at, 8, dir.file("linger"));
  set_sidecar_script(script);
}

void expect_case_answer(const ScriptedCase& c, const TempDir& dir,
                        const std::optional<platform::Result<nlohmann::json>>& answer) {
  if (const pid_t lingerer = read_pid(dir.file("linger")); lingerer > 0) ::kill(lingerer, SIGKILL);
  ASSERT_TRUE(answer.has_value()) << "no answer within 30 s";
  ASSERT_EQ(answer->ok(), c.ok) << (answer->ok() ? (*answer)->dump() : answer->message());
  if (c.ok) {
    EXPECT_EQ(**answer, c.data);
  } else {
    EXPECT_EQ(answer->message(), c.error);
  }
  EXPECT_TRUE(reaped(read_pid(dir.file("pid"))));
}

}  // namespace desktop_sync_test
