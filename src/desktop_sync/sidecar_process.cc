#include "src/desktop_sync/sidecar_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "src/desktop_sync/starting_thread.h"

extern char** environ;

// glibc reports a failed exec as posix_spawn's own error (since 2.24) and
// can close the remaining descriptors in the child (since 2.34).
#if !defined(__GLIBC__) || !__GLIBC_PREREQ(2, 34)
#error "starting the sidecar needs glibc 2.34 or later"
#endif

namespace dazo_desktop::desktop_sync {
namespace {

struct Pipe {
  platform::UniqueFd read;
  platform::UniqueFd write;
};

// Keeps a descriptor off 0, 1 and 2, where the child's dup2 of another pipe
// end could overwrite it when the shell's own standard streams are closed.
int above_standard_streams(int fd) {
  if (fd > 2) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  const int error = errno;
  ::close(fd);
  errno = error;
  return moved;
}

platform::Result<Pipe> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return platform::make_error(std::system_category().message(errno));
  Pipe p{platform::UniqueFd(above_standard_streams(fds[0])),
         platform::UniqueFd(above_standard_streams(fds[1]))};
  if (!p.read || !p.write) return platform::make_error(std::system_category().message(errno));
  return p;
}

class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

}  // namespace

platform::Result<SidecarProcess> SidecarProcess::start(const SidecarProgram& program) {
  auto in = make_pipe();
  if (!in) return std::move(in).error();
  auto out = make_pipe();
  if (!out) return std::move(out).error();
  auto err = make_pipe();
  if (!err) return std::move(err).error();

  SpawnSetup setup;
  // dup2 clears close-on-exec on the copies; then everything else goes.
  posix_spawn_file_actions_adddup2(&setup.actions_, in->read.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&setup.actions_, out->write.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&setup.actions_, err->write.get(), STDERR_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&setup.actions_, 3);

  // A clean signal state: no signal blocked (a writer may be holding SIGPIPE
  // back) and SIGPIPE at its default, whatever the shell does with it.
  sigset_t none;
  sigemptyset(&none);
  sigset_t sigpipe;
  sigemptyset(&sigpipe);
  sigaddset(&sigpipe, SIGPIPE);
  posix_spawnattr_setsigmask(&setup.attributes_, &none);
  posix_spawnattr_setsigdefault(&setup.attributes_, &sigpipe);
  posix_spawnattr_setflags(&setup.attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  char argument[] = "desktop-sync";
  std::string file = program.file;
  char* argv[] = {file.data(), argument, nullptr};
  pid_t pid = -1;
  int rc = 0;
  run_on_starting_thread(
      [&] { rc = ::posix_spawnp(&pid, file.c_str(), &setup.actions_, &setup.attributes_, argv, environ); });
  if (rc != 0) return platform::make_error(std::system_category().message(rc));

  // The child's ends now live only in the child.
  in->read.reset();
  out->write.reset();
  err->write.reset();
  // Whoever waits on the child reads it away in the same wait.
  platform::set_non_blocking(err->read.get());
  // Taken before the child can be reaped, so it names this child only
  // (close-on-exec by itself). glibc's own wrapper lacks C linkage in C++.
  platform::UniqueFd ended(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  return SidecarProcess(pid, std::move(in->write), std::move(out->read), std::move(err->read),
                        std::move(ended));
}

SidecarProcess::SidecarProcess(SidecarProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      stdin_(std::move(other.stdin_)),
      stdout_(std::move(other.stdout_)),
      stderr_(std::move(other.stderr_)),
      ended_(std::move(other.ended_)) {}

SidecarProcess& SidecarProcess::operator=(SidecarProcess&& other) noexcept {
  if (this != &other) {
    release();
    pid_ = std::exchange(other.pid_, -1);
    stdin_ = std::move(other.stdin_);
    stdout_ = std::move(other.stdout_);
    stderr_ = std::move(other.stderr_);
    ended_ = std::move(other.ended_);
  }
  return *this;
}

SidecarProcess::~SidecarProcess() { release(); }

void SidecarProcess::release() {
  stdin_.reset();
  stdout_.reset();
  stderr_.reset();
  ended_.reset();
  if (pid_ > 0) {
    int status = 0;
    ::waitpid(pid_, &status, WNOHANG);
    pid_ = -1;
  }
}

void SidecarProcess::kill() {
  if (pid_ > 0) ::kill(pid_, SIGKILL);
}

void SidecarProcess::wait() {
  if (pid_ <= 0) return;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

}  // namespace dazo_desktop::desktop_sync
