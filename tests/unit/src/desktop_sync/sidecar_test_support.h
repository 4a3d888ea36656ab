#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/result.h"
#include "src/desktop_sync/sync_event_pump.h"
#include "tests/support/temp_dir.h"

namespace desktop_sync_test {

using dazo_test::TempDir;

// What the scripted sidecar does next time it starts.
void set_sidecar_script(const std::string& script);

// The whole file, or empty when it does not exist.
std::string read_file(const std::string& path);

// Polls until the condition holds; false after a generous time-out.
bool wait_until(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Runs fn on a thread of its own and gives its result, or empty when it has
// not returned within the limit: a call that hangs fails its test instead of
// the whole run. The thread is left behind then.
template <class F>
auto within(std::chrono::seconds limit, F fn) -> std::optional<decltype(fn())> {
  using R = decltype(fn());
  auto result = std::make_shared<std::promise<R>>();
  std::future<R> done = result->get_future();
  std::thread([result, fn = std::move(fn)]() mutable { result->set_value(fn()); }).detach();
  if (done.wait_for(limit) != std::future_status::ready) return std::nullopt;
  return done.get();
}

// Peak resident memory of this process since the last reset_peak_memory().
std::size_t peak_memory_bytes();
void reset_peak_memory();

// The pid the sidecar wrote with its "pid" command.
pid_t read_pid(const std::string& path);

// Whether the child was reaped: it is no longer our child.
bool reaped(pid_t pid);

// Whether the process has ended but is still waiting to be reaped.
bool is_zombie(pid_t pid);

// A scripted sidecar's case for the one-shot exchanges: the script, and the
// answer it must end in.
struct ScriptedCase {
  const char* name;
  std::string script;
  bool ok;
  nlohmann::json data;
  std::string error;
};

// Sets the case's script, with the sidecar's pid written into dir first and
// "{linger}" naming the file where a child it leaves behind writes its pid.
void set_case_script(const ScriptedCase& c, const TempDir& dir);

// Checks the exchange's answer against the case, ends a child the sidecar
// left behind, and checks that the sidecar itself was reaped.
void expect_case_answer(const ScriptedCase& c, const TempDir& dir,
                        const std::optional<platform::Result<nlohmann::json>>& answer);

// Collects watch events from the reader thread; shared so that a thread that
// outlives a test never touches freed memory.
class EventCollector : public std::enable_shared_from_this<EventCollector> {
 public:
  static std::shared_ptr<EventCollector> make() { return std::make_shared<EventCollector>(); }
  dazo_desktop::desktop_sync::EventSink sink();
  // Waits for at least n events; the events so far either way.
  std::vector<nlohmann::json> wait_for(std::size_t n);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<nlohmann::json> events_;
};

}  // namespace desktop_sync_test
