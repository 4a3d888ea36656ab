/*
 * Checks how the exchange treats processes and descriptors: what the child inherits, that it is
 * waited for after success and failure alike, how a failed start is reported, how the program is
 * found, and that writing to a pipe without a reader gives an error. The scripted sidecar reports
 * on itself through files in a TempDir, which the tests read once the call has returned.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/unique_fd.h"
#include "sidecar_test_support.h"
#include "src/desktop_sync/pipe_write.h"
#include "src/desktop_sync/sidecar_exchange.h"
#include "src/desktop_sync/sidecar_program.h"
#include "src/desktop_sync/sidecar_request.h"

namespace {

using dazo_desktop::desktop_sync::run_sync_sidecar;
using dazo_desktop::desktop_sync::sidecar_program_for_executable;
using dazo_desktop::desktop_sync::SidecarProgram;
using dazo_desktop::desktop_sync::SidecarRequest;
using dazo_desktop::desktop_sync::sync_sidecar_path;
using dazo_desktop::desktop_sync::write_all_without_sigpipe;
using namespace desktop_sync_test;

const std::string kReply = "out {\"ok\":true,\"data\":\"hi\"}";

TEST(SidecarProcess, GetsOneArgumentItsThreePipesAndTheShellsDirectory) {
  // A descriptor someone forgot to mark close-on-exec must still stay here.
  platform::UniqueFd leaky(::open("/dev/null", O_RDONLY));
  // It was opened without O_CLOEXEC, so an ordinary exec would carry it over and the child would
  // list more than 0, 1 and 2.
  ASSERT_TRUE(leaky);
  TempDir dir;
  set_sidecar_script("describe " + dir.file("described") + "\nread\n" + kReply);
  auto reply = run_sync_sidecar(SidecarRequest::ping());
  ASSERT_TRUE(reply.ok()) << reply.message();
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(read_file(dir.file("described")), "args=desktop-sync\nfds=0 1 2\ncwd=" + std::string(cwd) + "\n");
}

TEST(SidecarProcess, EveryEndingReapsTheChild) {
  struct Case {
    const char* name;
    std::string script;
    nlohmann::json request;
    std::string error;  // empty: success
  };
  // A request far larger than a pipe holds cannot be written to a sidecar
  // that stops reading, whatever the timing.
  const nlohmann::json large = SidecarRequest::doctor(std::string(1 << 20, 'r'));
  // In the last row the sidecar closes its input and lives on, so waiting for it is not enough:
  // the exchange has to end it before it can be reaped.
  const Case cases[] = {
      {"reply", "read\n" + kReply, SidecarRequest::ping(), ""},
      {"no reply", "read", SidecarRequest::ping(), "sidecar returned no JSON response"},
      {"read failure", "read\nout \\xfe\nsleep 100", SidecarRequest::ping(),
       "sidecar read failed: stream did not contain valid UTF-8"},
      {"write failure, sidecar gone", "exit 0", large, "sidecar write failed: Broken pipe"},
      {"write failure, sidecar runs on", "close 0\nhang", large, "sidecar write failed: Broken pipe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    set_sidecar_script("pid " + dir.file("pid") + "\n" + c.script);
    auto reply = run_sync_sidecar(c.request);
    // An empty text stands for success, so one comparison covers both the outcome and the message.
    EXPECT_EQ(reply.ok() ? std::string() : reply.message(), c.error);
    const pid_t pid = read_pid(dir.file("pid"));
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(reaped(pid));
  }
}

TEST(SidecarProcess, ProgramThatCannotStart) {
  TempDir dir;
  const std::string not_executable = dir.file("dazo-sync");
  { std::ofstream(not_executable) << "#!/bin/sh\n"; }
  ::chmod(not_executable.c_str(), 0644);
  struct Case {
    std::string path;
    std::string os_error;
  };
  // Mode 0644 has no execute bit, so exec fails with EACCES, even for root; the path through a
  // directory that does not exist gives ENOENT.
  const Case cases[] = {
      {dir.file("missing/dazo-sync"), "No such file or directory"},
      {not_executable, "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto reply = run_sync_sidecar(SidecarProgram{c.path, c.path}, SidecarRequest::ping());
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.message(),
              "Project folder sync is not part of this DAZO build yet (" + c.path + ": " + c.os_error + ").");
  }
}

TEST(SidecarProcess, BareNameIsLookedUpOnTheSearchPath) {
  // Copied into a string, since the setenv below may invalidate the pointer getenv returned.
  const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", std::filesystem::path(sync_sidecar_path()).parent_path().c_str(), 1);
  set_sidecar_script("read\n" + kReply);
  auto reply = run_sync_sidecar(SidecarProgram{"dazo-sync", "dazo-sync"}, SidecarRequest::ping());
  ::setenv("PATH", saved.c_str(), 1);
  // Asserted after PATH is put back, because a failed assertion returns at once and would leave
  // the changed path to later tests.
  ASSERT_TRUE(reply.ok()) << reply.message();
  EXPECT_EQ(*reply, "hi");
}

// The byte 0xff cannot occur in UTF-8. The link exists under the raw name alone, so starting the
// program by a repaired text would not find it. The dazo-desktop path lends just its directory; no
// such file is made.
TEST(SidecarProcess, StartsFromADirectoryWhoseNameIsNotUtf8) {
  TempDir dir;
  const std::string odd = dir.file("d\xff");
  ASSERT_EQ(::mkdir(odd.c_str(), 0755), 0);
  std::filesystem::create_symlink(sync_sidecar_path(), odd + "/dazo-sync");
  set_sidecar_script("read\n" + kReply);
  auto reply =
      run_sync_sidecar(sidecar_program_for_executable(odd + "/dazo-desktop"), SidecarRequest::ping());
  ASSERT_TRUE(reply.ok()) << reply.message();
  EXPECT_EQ(*reply, "hi");
}

TEST(PipeWrite, AGoneReaderIsAnErrorNotASignal) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  platform::UniqueFd write_end(fds[1]);
  ::close(fds[0]);
  // Without care this write kills the whole test binary.
  auto written = write_all_without_sigpipe(write_end.get(), "line\n");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.message(), "Broken pipe");
  // The write must leave the signal state as it was: a pending SIGPIPE would strike as soon as it
  // was unblocked, and one still masked would stay held back in this thread.
  sigset_t pending, mask;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE)) << "a SIGPIPE was left pending";
  // With a null set this call changes nothing and just reports the mask.
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  EXPECT_FALSE(sigismember(&mask, SIGPIPE)) << "SIGPIPE is still held back";
}

}  // namespace
