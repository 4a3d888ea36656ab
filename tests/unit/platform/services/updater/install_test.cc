// Updater::create, install() and restart() on real files and processes.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "platform/runtime/process.h"
#include "platform/services/updater/base64.h"
#include "platform/services/updater/updater.h"
#include "tests/support/updater/test_support.h"

namespace {

using namespace platform::services::updater;
using namespace updater_test;

// Runs `body` in a child process and returns its exit status, so a test can
// change limits or drop privileges without touching the test process.
int in_child(const std::function<int()>& body) {
  pid_t pid = fork();
  // _exit keeps the child from running the test framework's exit handlers and flushing output
  // buffers copied from the parent.
  if (pid == 0) _exit(body());
  int status = 0;
  // A signal may interrupt the wait before the child has ended; only then is it repeated.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Death by a signal becomes 128 plus its number, which keeps it apart from the small codes the
  // bodies return.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The key pair and the signature of kNewProgram are made once for the suite, since no test changes
// them. Each test gets its own directory with an old program in it, which it may replace or
// damage.
class Install : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    keys_dir_ = new TempDir;
    keys_ = make_minisign_keys(keys_dir_->path(), "ours");
    write_file(keys_dir_->file("new"), kNewProgram);
    signature_ = base64_encode(bytes_of(minisign_sign(keys_, keys_dir_->file("new"))));
  }
  static void TearDownTestSuite() { delete keys_dir_; }

  void SetUp() override {
    app_dir_ = dir_.file("apps");
    std::filesystem::create_directory(app_dir_);
    target_ = app_dir_ + "/Dazo.AppImage";
    write_file(target_, "old program");
    // An uncommon mode, so that a new file with default permissions would be noticed.
    chmod(target_.c_str(), 0751);
  }

  // The program path is settled in Updater::create from APPIMAGE, so a test sets that variable
  // first. Failure throws because ASSERT macros work only in functions returning void.
  Updater make_updater() {
    UpdaterConfig config;
    config.endpoints = {"https://feed.invalid/latest.json"};
    config.pubkey = base64_encode(bytes_of(keys_.public_key_text));
    config.current_version = "0.9.1";
    auto u = Updater::create(std::move(config));
    if (!u) throw std::runtime_error(u.message());
    return std::move(u).value();
  }

  // The signature fits kNewProgram alone; a test that installs other bytes has to sign those
  // itself. Nothing is fetched from the URL, as install() is given the bytes.
  Update update() const {
    Update u;
    u.version = "0.9.2";
    u.current_version = "0.9.1";
    u.download_url = "https://feed.invalid/app";
    u.signature = signature_;
    return u;
  }

  void expect_old_program_intact() {
    EXPECT_EQ(read_file(target_), "old program");
    // The directory must hold exactly this one name, so a leftover file under any name is caught.
    EXPECT_EQ(list_dir(app_dir_), std::vector<std::string>{"Dazo.AppImage"}) << "a temporary file was left";
  }

  static constexpr const char* kNewProgram = "#!/bin/sh\necho new program\n";
  static inline TempDir* keys_dir_;
  static inline MinisignKeys keys_;
  static inline std::string signature_;
  TempDir dir_;
  std::string app_dir_, target_;
};

TEST_F(Install, ReplacesTheFileAtomicallyKeepingItsPermissions) {
  ScopedEnv image("APPIMAGE", target_);
  Updater updater = make_updater();
  EXPECT_EQ(updater.program_path(), std::filesystem::canonical(target_).string());
  struct stat before {};
  ASSERT_EQ(stat(target_.c_str(), &before), 0);

  auto s = updater.install(update(), bytes_of(kNewProgram));
  ASSERT_TRUE(s) << s.message();
  EXPECT_EQ(read_file(target_), kNewProgram);
  struct stat after {};
  ASSERT_EQ(stat(target_.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0751u);
  // Renaming a new file into place changes the inode, while writing into the old file would keep
  // it.
  EXPECT_NE(after.st_ino, before.st_ino) << "written in place instead of renamed over";
  EXPECT_EQ(list_dir(app_dir_), std::vector<std::string>{"Dazo.AppImage"});
}

TEST_F(Install, ReplacesTheFileALinkPointsTo) {
  std::string link = dir_.file("launcher");
  std::filesystem::create_symlink(target_, link);
  ScopedEnv image("APPIMAGE", link);
  auto s = make_updater().install(update(), bytes_of(kNewProgram));
  ASSERT_TRUE(s) << s.message();
  // Renaming over the path in APPIMAGE itself would have turned the link into a plain file and
  // left the target old.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(read_file(target_), kNewProgram);
}

TEST_F(Install, RefusesBytesThatDoNotMatchTheSignature) {
  ScopedEnv image("APPIMAGE", target_);
  // The bytes begin with the signed program, so only a check over all of them finds the added
  // line.
  auto s = make_updater().install(update(), bytes_of(std::string(kNewProgram) + "rm -rf ~\n"));
  ASSERT_FALSE(s);
  EXPECT_NE(s.message().find("the update was not installed: "), std::string::npos) << s.message();
  expect_old_program_intact();
}

TEST_F(Install, AFailedWriteLeavesTheOldProgramAndNoTemporaryFile) {
  ScopedEnv image("APPIMAGE", target_);
  Updater updater = make_updater();
  // A file size limit makes the write fail half way.
  std::string big(1 << 20, 'x');
  write_file(keys_dir_->file("big"), big);
  Update u = update();
  // Signed properly, so the signature check passes and the write is what fails.
  u.signature = base64_encode(bytes_of(minisign_sign(keys_, keys_dir_->file("big"))));
  int status = in_child([&] {
    // Going over the limit raises SIGXFSZ, which would kill the child; with it ignored, write
    // reports an error that install() can handle.
    signal(SIGXFSZ, SIG_IGN);
    // The program is 1048576 bytes long, so writing has to stop after 4096.
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    auto s = updater.install(u, bytes_of(big));
    if (s) return 1;
    // 0 is the expected error, 1 an install that wrongly succeeded, 2 an error with another
    // message.
    return s.message().find("cannot write the new program") != std::string::npos ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
  expect_old_program_intact();
}

TEST_F(Install, AReadOnlyDirectoryFailsAndLeavesTheOldProgram) {
  ScopedEnv image("APPIMAGE", target_);
  Updater updater = make_updater();
  // The child may become another user, who needs search permission here to reach app_dir_ at all.
  chmod(dir_.path().c_str(), 0755);
  chmod(app_dir_.c_str(), 0555);
  // Privileges are dropped in the order groups, group, user, because without root's user id the
  // first two could no longer be changed.
  int status = in_child([&] {
    // Root ignores directory permissions; run as nobody then.
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                           setresuid(65534, 65534, 65534) != 0)) {
      return 3;
    }
    auto s = updater.install(update(), bytes_of(kNewProgram));
    if (s) return 1;
    return s.message().find("cannot create a temporary file") != std::string::npos ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
  // Made writable again so that the files in it can be removed after the test.
  chmod(app_dir_.c_str(), 0755);
  expect_old_program_intact();
}

TEST_F(Install, CreateNeedsAnEndpointAndTheProgramPath) {
  UpdaterConfig no_endpoint;
  auto a = Updater::create(no_endpoint);
  ASSERT_FALSE(a);
  EXPECT_EQ(a.message(), "no update endpoint is configured");

  // A variable that names a missing file is an error; there is no silent fallback to the running
  // executable, which is used only when the variable is unset.
  ScopedEnv missing("APPIMAGE", dir_.file("gone.AppImage"));
  auto b = Updater::create(UpdaterConfig{{"https://feed.invalid/latest.json"}});
  ASSERT_FALSE(b);
  EXPECT_NE(b.message().find("cannot determine the running program's path: APPIMAGE names"),
            std::string::npos)
      << b.message();

  ScopedEnv unset("APPIMAGE", std::nullopt);
  auto c = Updater::create(UpdaterConfig{{"https://feed.invalid/latest.json"}});
  ASSERT_TRUE(c) << c.message();
  EXPECT_EQ(c->program_path(), std::filesystem::read_symlink("/proc/self/exe").string());
}

TEST_F(Install, RestartStartsTheProgramWithTheSameArgumentsAndNoInheritedDescriptors) {
  // The new program is a script that writes its arguments, one "arg:" line each, and then the
  // numbers of its open descriptors, so the file shows what it was started with.
  std::string out = dir_.file("restarted.txt");
  write_file(target_,
             "#!/bin/sh\n{ for a in \"$@\"; do echo \"arg:$a\"; done; ls /proc/$$/fd; } > '" + out + "'\n");
  chmod(target_.c_str(), 0755);
  ScopedEnv image("APPIMAGE", target_);
  Updater updater = make_updater();
  constexpr int kLeakyFd = 57;
  int status = in_child([&] {
    int sock = socket(AF_INET, SOCK_STREAM, 0);  // no close-on-exec
    // A descriptor made by dup2 has no close-on-exec flag, so this one would stay open across an
    // exec unless restart() deals with it.
    if (sock < 0 || dup2(sock, kLeakyFd) != kLeakyFd || listen(kLeakyFd, 1) != 0) return 3;
    updater.restart();
  });
  ASSERT_EQ(status, 0);

  const auto& args = platform::runtime::process_arguments();
  std::string expected;
  // Starts at 1 because argument 0 is the program's own path, which "$@" in the script leaves out
  // too.
  for (std::size_t i = 1; i < args.size(); ++i) expected += "arg:" + args[i] + "\n";
  std::string seen = read_file(out);
  EXPECT_EQ(seen.substr(0, expected.size()), expected);
  // The newlines on both sides make the search match a whole line, so 57 is not found inside 157
  // or 570.
  std::string fds = "\n" + seen.substr(expected.size());
  EXPECT_EQ(fds.find("\n" + std::to_string(kLeakyFd) + "\n"), std::string::npos) << seen;
}

TEST_F(Install, AFailedRestartIsFatal) {
  // In this style the death test runs the test binary again from the start, so the fixture and the
  // removal below are repeated in the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScopedEnv image("APPIMAGE", target_);
  Updater updater = make_updater();
  // Removed only after the updater exists, since create() would refuse a missing program.
  std::filesystem::remove(target_);
  EXPECT_DEATH(updater.restart(), "cannot restart .*Dazo.AppImage.*No such file");
}

}  // namespace
