// The floor for a one-shot sidecar request: start the sidecar, write one
// request line, read until its reply line, reap it; nothing else.
// usage: spawn_floor SIDECAR COUNT   (the sidecar's script from the environment)
// Prints the median and the spread of the round trips in microseconds, and
// each round trip in the order run.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

bool round_trip(const char* sidecar) {
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char argument[] = "desktop-sync";
  std::string file = sidecar;
  char* argv[] = {file.data(), argument, nullptr};
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, sidecar, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  if (rc != 0) {
    ::close(in[1]);
    ::close(out[0]);
    return false;
  }
  constexpr std::string_view request = "{\"id\":\"ping\",\"op\":\"ping\"}\n";
  const bool written = ::write(in[1], request.data(), request.size()) == static_cast<ssize_t>(request.size());
  ::close(in[1]);
  std::string reply;
  char buffer[8192];
  while (reply.find('\n') == std::string::npos) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    reply.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return written && reply.find("\"ok\"") != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SIDECAR COUNT\n", argv[0]);
    return 2;
  }
  const int count = std::atoi(argv[2]);
  std::vector<double> micros;
  for (int i = 0; i < count; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (!round_trip(argv[1])) {
      std::fprintf(stderr, "round trip %d failed\n", i);
      return 1;
    }
    micros.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  std::string samples;
  for (double m : micros) samples += (samples.empty() ? "" : ",") + std::to_string(m);
  std::sort(micros.begin(), micros.end());
  std::printf("median_us=%.1f p10_us=%.1f p90_us=%.1f samples_us=%s\n", micros[micros.size() / 2],
              micros[micros.size() / 10], micros[micros.size() * 9 / 10], samples.c_str());
  return 0;
}
