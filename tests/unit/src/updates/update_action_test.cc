// The pending update and the update action on a real application (under its
// own Xvfb), the real updater, a local https feed and the real minisign tool.
#include "src/updates/update_action.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/services/updater/base64.h"
#include "platform/services/updater/release_manifest.h"
#include "src/state/desktop.h"
#include "src/updates/pending.h"
#include "src/updates/update_check.h"
#include "test_app.h"
#include "tests/support/private_display.h"
#include "tests/support/updater/test_support.h"

namespace {

using namespace dazo_desktop::updates;
using namespace updater_test;
using platform::services::updater::base64_encode;

// Everything the tests share: a display, throwaway keys and certificate, a
// feed offering 0.9.2 and the application reading it.
class World : public ::testing::Environment {
 public:
  void SetUp() override {
    display.SetUp();
    dir = new TempDir;
    cert = make_certificate(dir->path(), "feed");
    keys = make_minisign_keys(dir->path(), "ours");
    std::string root = dir->file("root");
    std::filesystem::create_directory(root);
    package = "#!/bin/sh\necho 0.9.2\n";
    write_file(root + "/package", package);
    signature = base64_encode(bytes_of(minisign_sign(keys, root + "/package")));
    server = new FeedServer(cert, root, dir->file("requests.log"));
    nlohmann::json manifest = {{"version", "0.9.2"},
                               {"platforms",
                                {{std::string(platform::services::updater::default_target()),
                                  {{"url", server->https_url("/package")}, {"signature", signature}}}}}};
    write_file(root + "/latest.json", manifest.dump());
    setenv("SSL_CERT_FILE", cert.cert_path.c_str(), 1);
    unsetenv("APPIMAGE");
    pubkey = base64_encode(bytes_of(keys.public_key_text));
    app = &updates_test::build_test_app(
        {{"endpoints", {server->https_url("/latest.json")}}, {"pubkey", pubkey}});
    // The shell state the tray refresh after a stored update reads.
    auto channel = dazo_desktop::channel::make_channel_config("https://127.0.0.1:1", "localhost",
                                                              dazo_desktop::channel::ReleaseChannel::Dev);
    ASSERT_TRUE(channel) << channel.message();
    app->manage_shared(std::make_shared<dazo_desktop::state::Desktop>(
        std::move(channel).value(), std::nullopt, dazo_desktop::state::Prefs{}));
  }
  void TearDown() override {
    delete server;
    delete dir;
    display.TearDown();
  }

  static inline TempDir* dir;
  static inline TestCertificate cert;
  static inline MinisignKeys keys;
  static inline std::string package, signature, pubkey;
  static inline FeedServer* server;
  static inline platform::app::App* app;

 private:
  dazo_test::PrivateDisplay display;
};

const auto* const kWorld = ::testing::AddGlobalTestEnvironment(new World);

platform::app::App& app() { return *World::app; }

Pending& registered_pending() {
  app().manage_shared(std::make_shared<Pending>());  // refused when already there
  return app().state<Pending>();
}

// Runs the main loop while waiting: whatever the attempt hands to the main thread still runs.
bool wait_until(const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Death tests run first and fork this process: the children see the
// application before any test registered Pending.
TEST(UpdateActionDeathTest, BeforePendingIsRegistered) {
  // The tray's first menu asks before registration: nothing waits.
  EXPECT_EXIT(_exit(has_pending_update(app()) ? 1 : 0), ::testing::ExitedWithCode(0), "");
  EXPECT_DEATH(run_update_action(app()),
               "^state\\(\\) called before manage\\(\\) for dazo_desktop::updates::Pending\n");
  // An attempt looks Pending up only to store what it verified.
  EXPECT_DEATH(run_update_check(app()),
               "downloaded and verified; restart to apply\nstate\\(\\) called before manage\\(\\) for "
               "dazo_desktop::updates::Pending");
}

TEST(UpdateAction, WithNothingWaitingStartsACheckThatLeavesTheUpdateWaiting) {
  Pending& pending = registered_pending();
  (void)take_pending(pending);
  EXPECT_FALSE(has_pending_update(app()));

  // Counts what the feed was asked, so the test can wait for a second check
  // that read the feed to fetch its package too, rather than leave it in a
  // transfer when the process ends.
  auto asked = [](const char* path) {
    int n = 0;
    for (const auto& line : World::server->log_lines()) n += nlohmann::json::parse(line)["path"] == path;
    return n;
  };
  const int feeds_before = asked("/latest.json");
  const int packages_before = asked("/package");
  // Both menu handlers run the action for one pick of the item.
  run_update_action(app());
  run_update_action(app());
  ASSERT_TRUE(wait_until([] { return has_pending_update(app()); }));
  ASSERT_TRUE(wait_until(
      [&] { return asked("/latest.json") - feeds_before == asked("/package") - packages_before; }));
  auto waiting = take_pending(pending);
  ASSERT_TRUE(waiting);
  EXPECT_EQ(waiting->update.version, "0.9.2");
  EXPECT_EQ(waiting->bytes, bytes_of(World::package));

  // While an update waits, an attempt asks the feed nothing.
  store_pending(pending, std::move(*waiting));
  const auto requests = World::server->log_lines().size();
  run_update_check(app());
  EXPECT_EQ(World::server->log_lines().size(), requests);
  EXPECT_TRUE(has_pending_update(app()));
}

// Runs the probe (a copy of it, at `probe_path`) with the pending package in
// `package_file`, signed as `signature`.
RunResult run_probe(const std::string& probe_path, const std::string& package_file,
                    const std::string& signature, const std::string& hook_marker) {
  ScopedEnv pubkey("PROBE_PUBKEY", World::pubkey);
  ScopedEnv sig("PROBE_SIGNATURE", signature);
  ScopedEnv pkg("PROBE_PACKAGE", package_file);
  ScopedEnv hook("PROBE_HOOK_MARKER", hook_marker);
  return run({probe_path, "--flag", "two words"});
}

class ProbeDir : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = dir_.file("bin");
    std::filesystem::create_directory(bin_);
    probe_ = bin_ + "/probe";
    std::filesystem::copy_file(RESTART_PROBE, probe_);
    chmod(probe_.c_str(), 0755);
    probe_bytes_ = read_file(probe_);
    marker_ = dir_.file("restarted.txt");
    hook_marker_ = dir_.file("hook.txt");
    // The new program: says what it was started with and what it holds open.
    write_file(
        dir_.file("new"),
        "#!/bin/sh\n{ for a in \"$@\"; do echo \"arg:$a\"; done; ls /proc/$$/fd; } > '" + marker_ + "'\n");
    new_signature_ = base64_encode(bytes_of(minisign_sign(World::keys, dir_.file("new"))));
  }

  void expect_restarted_as_new_program(const RunResult& r) {
    EXPECT_EQ(r.exit_code, 0) << r.output;
    ASSERT_TRUE(std::filesystem::exists(marker_)) << r.output;
    std::string seen = read_file(marker_);
    const std::string args = "arg:--flag\narg:two words\n";
    ASSERT_EQ(seen.substr(0, args.size()), args) << seen;
    EXPECT_EQ(("\n" + seen.substr(args.size())).find("\n57\n"), std::string::npos)
        << "a descriptor leaked: " << seen;
    EXPECT_TRUE(std::filesystem::exists(hook_marker_)) << "the exit hooks did not run";
  }

  void expect_still_running_unchanged(const RunResult& r) {
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.output, "still running; pending=0\n") << "a failed install says nothing";
    EXPECT_EQ(read_file(probe_), probe_bytes_);
    EXPECT_EQ(list_dir(bin_), std::vector<std::string>{"probe"});
    EXPECT_FALSE(std::filesystem::exists(marker_));
    EXPECT_FALSE(std::filesystem::exists(hook_marker_));
  }

  TempDir dir_;
  std::string bin_, probe_, probe_bytes_, marker_, hook_marker_, new_signature_;
};

TEST_F(ProbeDir, AnInstalledUpdateReplacesTheRunningProgramWhichStartsAgain) {
  auto r = run_probe(probe_, dir_.file("new"), new_signature_, hook_marker_);
  expect_restarted_as_new_program(r);
  EXPECT_EQ(read_file(probe_), read_file(dir_.file("new")));
}

TEST_F(ProbeDir, UnderAnImageTheImageFileIsReplacedAndStarted) {
  std::string image = dir_.file("Dazo.AppImage");
  write_file(image, "old image");
  chmod(image.c_str(), 0755);
  ScopedEnv appimage("APPIMAGE", image);
  auto r = run_probe(probe_, dir_.file("new"), new_signature_, hook_marker_);
  expect_restarted_as_new_program(r);
  EXPECT_EQ(read_file(image), read_file(dir_.file("new")));
  EXPECT_EQ(read_file(probe_), probe_bytes_);
}

TEST_F(ProbeDir, APackageThatDoesNotMatchItsSignatureIsDroppedSilently) {
  write_file(dir_.file("other"), "#!/bin/sh\necho something else\n");
  auto r = run_probe(probe_, dir_.file("other"), new_signature_, hook_marker_);
  expect_still_running_unchanged(r);
}

TEST_F(ProbeDir, AReadOnlyDirectoryFailsTheInstallSilently) {
  if (mount(bin_.c_str(), bin_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "needs a bind mount (root in a mount namespace that allows it): " << std::strerror(errno);
  }
  if (mount(nullptr, bin_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    umount(bin_.c_str());
    GTEST_SKIP() << "cannot make the bind mount read-only: " << std::strerror(errno);
  }
  auto r = run_probe(probe_, dir_.file("new"), new_signature_, hook_marker_);
  umount(bin_.c_str());
  expect_still_running_unchanged(r);
}

}  // namespace
