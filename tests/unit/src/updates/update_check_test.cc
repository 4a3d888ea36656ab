// One attempt's check and download against a local https feed, with packages
// signed by the real minisign tool.
#include "src/updates/update_check.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/base/log.h"
#include "platform/services/updater/base64.h"
#include "platform/services/updater/release_manifest.h"
#include "src/updates/diagnostics.h"
#include "src/updates/update_loop.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/updater/test_support.h"

namespace {

using namespace dazo_desktop::updates;
using namespace updater_test;
using dazo_test::StderrCapture;
using platform::services::updater::base64_encode;

// A diagnostic as it reads on standard error, without its newline.
std::string line(std::string_view text) { return platform::log_text(kUpdateLogTag, text); }

class FetchVerifiedUpdate : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    cert_ = make_certificate(dir_->path(), "feed");
    ours_ = make_minisign_keys(dir_->path(), "ours");
    theirs_ = make_minisign_keys(dir_->path(), "theirs");
    root_ = dir_->file("root");
    std::filesystem::create_directory(root_);
    package_ = "#!/bin/sh\necho 0.9.2\n" + std::string(70000, 'p');
    write_file(root_ + "/good.bin", package_);
    write_file(root_ + "/theirs.bin", package_);
    server_ = new FeedServer(cert_, root_, dir_->file("requests.log"));
  }
  static void TearDownTestSuite() {
    delete server_;
    delete dir_;
  }
  void SetUp() override {
    for (const char* name :
         {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "SSL_CERT_DIR", "APPIMAGE"})
      env_.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
    env_.push_back(std::make_unique<ScopedEnv>("SSL_CERT_FILE", cert_.cert_path));
  }

  static std::string signature_of(const MinisignKeys& keys, const std::string& file) {
    return base64_encode(bytes_of(minisign_sign(keys, root_ + "/" + file)));
  }

  // A manifest offering `version` from `package_path` with `signature`; its https address.
  static std::string serve_manifest(const std::string& name, const std::string& version,
                                    const std::string& package_path, const std::string& signature) {
    nlohmann::json manifest = {{"version", version},
                               {"platforms",
                                {{std::string(platform::services::updater::default_target()),
                                  {{"url", server_->https_url(package_path)}, {"signature", signature}}}}}};
    write_file(root_ + "/" + name, manifest.dump());
    return server_->https_url("/" + name);
  }

  // A manifest whose only platform entry is `target`.
  static std::string serve_feed(const std::string& name, const std::string& version,
                                const std::string& target) {
    nlohmann::json manifest = {
        {"version", version},
        {"platforms", {{target, {{"url", server_->https_url("/good.bin")}, {"signature", "c2ln"}}}}}};
    write_file(root_ + "/" + name, manifest.dump());
    return server_->https_url("/" + name);
  }

  static platform::services::updater::Updater updater_for(const std::string& endpoint) {
    platform::services::updater::UpdaterConfig config;
    config.endpoints = {endpoint};
    config.pubkey = base64_encode(bytes_of(ours_.public_key_text));
    config.current_version = "0.9.1";
    auto u = platform::services::updater::Updater::create(std::move(config));
    if (!u) throw std::runtime_error(u.message());
    return std::move(u).value();
  }

  std::vector<std::unique_ptr<ScopedEnv>> env_;
  static inline TempDir* dir_;
  static inline TestCertificate cert_;
  static inline MinisignKeys ours_, theirs_;
  static inline std::string root_, package_;
  static inline FeedServer* server_;
};

TEST_F(FetchVerifiedUpdate, WritesOneLinePerStepAndKeepsOnlyAVerifiedPackage) {
  const std::string good = signature_of(ours_, "good.bin");
  const std::string found = line(found_text("0.9.2", "0.9.1")) + "\n";
  struct Row {
    const char* name;
    std::string endpoint;
    bool kept;
    std::string output;  // exact, or a prefix when it ends in "…"
  };
  const Row rows[] = {
      {"same version", serve_manifest("same.json", "0.9.1", "/good.bin", good), false, ""},
      {"pre-release of the running version", serve_manifest("beta.json", "0.9.1-beta.1", "/good.bin", good),
       false, ""},
      {"higher version", serve_manifest("higher.json", "0.9.2", "/good.bin", good), true,
       found + line(verified_text("0.9.2")) + "\n"},
      {"package missing", serve_manifest("missing.json", "0.9.2", "/gone.bin", good), false,
       found + line(refused_text("0.9.2", "`Download request failed with status: 404 Not Found`")) + "\n"},
      {"signed by another key",
       serve_manifest("theirs.json", "0.9.2", "/theirs.bin", signature_of(theirs_, "theirs.bin")), false,
       found + line(refused_text("0.9.2", "…"))},
      {"feed missing", server_->https_url("/no-feed.json"), false, line(check_failed_text("…"))},
      {"same version, no entry for this platform",
       serve_feed("elsewhere-same.json", "0.9.1", "linux-elsewhere"), false, ""},
      {"higher version, no entry for this platform",
       serve_feed("elsewhere-higher.json", "0.9.2", "linux-elsewhere"), false, line(check_failed_text("…"))},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    StderrCapture capture;
    auto kept = fetch_verified_update(updater_for(row.endpoint));
    std::string output = capture.text();

    EXPECT_EQ(kept.has_value(), row.kept);
    if (row.output.ends_with("…")) {
      const std::string prefix = row.output.substr(0, row.output.size() - std::string("…").size());
      EXPECT_EQ(output.substr(0, prefix.size()), prefix) << output;
      EXPECT_EQ(std::count(output.begin(), output.end(), '\n'),
                std::count(prefix.begin(), prefix.end(), '\n') + 1)
          << output;
    } else {
      EXPECT_EQ(output, row.output);
    }
    if (kept) {
      EXPECT_EQ(kept->update.version, "0.9.2");
      EXPECT_EQ(kept->update.current_version, "0.9.1");
      EXPECT_EQ(kept->bytes, bytes_of(package_));
    }
  }

  // The rows that offer nothing never ask for the package they name.
  int package_requests = 0;
  for (const auto& line : server_->log_lines())
    package_requests += nlohmann::json::parse(line)["path"] == "/good.bin";
  EXPECT_EQ(package_requests, 1);
}

// The feed holds every request open; the device commands share the workers
// and must still run at once.
TEST_F(FetchVerifiedUpdate, AttemptsHeldByTheFeedLeaveTheWorkersToOtherTasks) {
  // Leaked: its workers end with the process.
  auto* runtime = new platform::runtime::TaskRuntime(2);
  const std::string release = dir_->file("release-holds");
  const std::string held = server_->https_url("/hold?release=" + release);
  auto holds = [] {
    int n = 0;
    for (const auto& line : server_->log_lines())
      n += nlohmann::json::parse(line)["path"].get<std::string>().starts_with("/hold");
    return n;
  };
  // One attempt a round: the sleep after it never ends, so once every attempt
  // is parked there nothing is left in the network code when the process ends.
  static std::atomic<int> parked{0};
  auto park = [](std::chrono::seconds) {
    ++parked;
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  };
  for (int i = 0; i < 3; ++i)
    run_update_rounds(
        *runtime, [held] { (void)fetch_verified_update(updater_for(held)); }, park);
  for (int i = 0; i < 200 && holds() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(holds(), 3);

  auto done = std::make_shared<std::promise<void>>();
  auto answered = done->get_future();
  runtime->spawn([done] { done->set_value(); });
  EXPECT_EQ(answered.wait_for(std::chrono::seconds(2)), std::future_status::ready)
      << "a task waited behind update attempts";

  write_file(release, "");
  for (int i = 0; i < 400 && parked.load() < 3; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(parked.load(), 3);
}

}  // namespace
