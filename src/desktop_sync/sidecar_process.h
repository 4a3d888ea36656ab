#pragma once

#include <sys/types.h>

#include "platform/base/result.h"
#include "platform/base/unique_fd.h"
#include "src/desktop_sync/sidecar_program.h"

namespace dazo_desktop::desktop_sync {

// One running sidecar, started with the single argument "desktop-sync" and
// its standard input, output and error on new pipes, all handed out to
// whoever speaks with it. Its standard error is never looked at but must
// never fill: whoever waits on the sidecar reads it away in the same wait.
class SidecarProcess {
 public:
  // Starts the program in the shell's working directory and environment. The
  // child gets only its three pipes; the shell's other descriptors stay
  // behind. The error is the operating system's text (e.g. "No such file or
  // directory"), also for a program that is missing or cannot be executed.
  static platform::Result<SidecarProcess> start(const SidecarProgram& program);

  SidecarProcess(SidecarProcess&& other) noexcept;
  SidecarProcess& operator=(SidecarProcess&& other) noexcept;
  SidecarProcess(const SidecarProcess&) = delete;
  SidecarProcess& operator=(const SidecarProcess&) = delete;
  // Closes what is still held and reaps the child if it has already ended;
  // a child still running is left to run (it sees end of input).
  ~SidecarProcess();

  pid_t pid() const { return pid_; }
  // Turns readable once the child has ended (a pidfd); -1 where the kernel
  // offers none.
  int ended_fd() const { return ended_.get(); }

  // The write end of its standard input, the read end of its standard
  // output and of its standard error (non-blocking); empty once taken.
  platform::UniqueFd take_stdin() { return std::move(stdin_); }
  platform::UniqueFd take_stdout() { return std::move(stdout_); }
  platform::UniqueFd take_stderr() { return std::move(stderr_); }
  // The read end of its standard error while held here, else -1.
  int error_fd() const { return stderr_.get(); }

  // SIGKILL, unless it was already reaped (its pid may then be another's).
  void kill();
  // Waits for this child to end and reaps it; its status is not wanted.
  void wait();

 private:
  SidecarProcess(pid_t pid, platform::UniqueFd in, platform::UniqueFd out, platform::UniqueFd err,
                 platform::UniqueFd ended)
      : pid_(pid),
        stdin_(std::move(in)),
        stdout_(std::move(out)),
        stderr_(std::move(err)),
        ended_(std::move(ended)) {}
  void release();

  pid_t pid_ = -1;
  platform::UniqueFd stdin_;
  platform::UniqueFd stdout_;
  platform::UniqueFd stderr_;
  platform::UniqueFd ended_;
};

}  // namespace dazo_desktop::desktop_sync
