// The plugin on a real application (under a private X server): its set-up
// keeps a state managed before it, its router answers the three device
// commands from a task and leaves every other name alone, and only the start
// of a load ends the leases.

#include "device/plugin/device_plugin.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "device/plugin/media_commands.h"
#include "platform/acl/authority.h"
#include "platform/app/app.h"
#include "tests/support/alsa_test_env.h"
#include "tests/support/frame_collector.h"
#include "tests/support/private_display.h"

namespace dazo_device {
namespace {

using platform::app::App;
using platform::ipc::Invoke;
using platform::ipc::Payload;
using platform::webview::PageLoadEvent;

const auto* const kXvfb = ::testing::AddGlobalTestEnvironment(new dazo_test::PrivateDisplay());

// The state registered before the plugin's set-up, and the one the plugin carried.
struct TestApp {
  App* app = nullptr;
  std::shared_ptr<DeviceState> managed_first;
  std::weak_ptr<DeviceState> plugin_state;
};

// One application per process, as in the shell.
TestApp& test_app() {
  static TestApp* built = [] {
    auto* t = new TestApp();
    t->managed_first = std::make_shared<DeviceState>();
    auto plugin_state = std::make_shared<DeviceState>();
    t->plugin_state = plugin_state;
    platform::app::Builder builder;
    builder.manage(t->managed_first);
    builder.plugin(make_device_plugin(std::move(plugin_state)));
    platform::app::Context context;
    context.product_name = "Device Frame Test";
    context.version = "0.0.1";
    context.identifier = "example.device.frame.test";
    auto authority = platform::acl::Authority::build({}, {});
    if (!authority) std::abort();
    context.authority = std::make_shared<platform::acl::Authority>(std::move(authority).value());
    auto app = builder.build(std::move(context));
    if (!app) {
      ADD_FAILURE() << app.message();
      std::abort();
    }
    t->app = *app;
    return t;
  }();
  return *built;
}

// The wire end of one call: what was answered, from which thread.
class RecordingResponder : public platform::ipc::Responder {
 public:
  void send_json(int status, std::string json_text) override {
    std::lock_guard lock(mutex_);
    status_ = status;
    body_ = std::move(json_text);
    thread_ = std::this_thread::get_id();
    cv_.notify_all();
  }
  void send_raw(platform::ipc::Bytes) override { send_json(-1, "(raw)"); }

  bool wait() {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(30), [&] { return status_.has_value(); });
  }
  bool answered() {
    std::lock_guard lock(mutex_);
    return status_.has_value();
  }
  int status() {
    std::lock_guard lock(mutex_);
    return *status_;
  }
  std::string body() {
    std::lock_guard lock(mutex_);
    return body_;
  }
  std::thread::id thread() {
    std::lock_guard lock(mutex_);
    return thread_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::optional<int> status_;
  std::string body_;
  std::thread::id thread_;
};

TEST(DevicePlugin, SetupKeepsTheStateManagedBeforeIt) {
  TestApp& t = test_app();
  EXPECT_EQ(&t.app->state<DeviceState>(), t.managed_first.get());
  EXPECT_TRUE(t.plugin_state.expired()) << "the discarded state is still held";
  ASSERT_NE(t.app->plugin_by_name("dazo-device"), nullptr);
}

TEST(DevicePlugin, RouterAnswersTheDeviceCommandsFromATask) {
  TestApp& t = test_app();
  struct Case {
    const char* command;
    const char* args;
    int status;
    const char* body;  // exact, or the text the error must name
    bool exact;
  };
  const Case cases[] = {
      {"media_stop_pcm", R"({"leaseId":"pcm-9"})", 200, "null", true},
      {"media_stop_pcm", R"({})", 400, "leaseId", false},
      {"media_start_pcm", R"({"frameMs":10})", 400, "onFrame", false},
      {"media_start_pcm", R"({"frameMs":4294967296,"onFrame":"__CHANNEL__:1"})", 400, "frameMs", false},
      {"media_start_pcm", R"({"device":7,"onFrame":"__CHANNEL__:1"})", 400, "device", false},
      // The access rules keep pages from this one; the router still gates it.
      {"storage_list_volumes", R"({})", 400,
       R"({"code":"domain_not_enabled","message":"domain not enabled: storage"})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    auto responder = std::make_shared<RecordingResponder>();
    Invoke call(c.command, Payload(nlohmann::json::parse(c.args)), nullptr, responder);
    ASSERT_TRUE(device_invoke_handler(*t.app, call));
    ASSERT_TRUE(responder->wait());
    EXPECT_NE(responder->thread(), std::this_thread::get_id());
    EXPECT_EQ(responder->status(), c.status);
    if (c.exact) {
      EXPECT_EQ(responder->body(), c.body);
    } else {
      // The framework's argument errors are plain texts.
      nlohmann::json body = nlohmann::json::parse(responder->body());
      ASSERT_TRUE(body.is_string()) << responder->body();
      EXPECT_NE(body.get<std::string>().find(c.body), std::string::npos) << body;
    }
  }

  auto responder = std::make_shared<RecordingResponder>();
  Invoke other("media_list_devices", Payload(), nullptr, responder);
  EXPECT_FALSE(device_invoke_handler(*t.app, other));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(responder->answered());
}

TEST(DevicePlugin, OnlyTheStartOfALoadEndsTheLeases) {
  dazo_test::AlsaTestEnv::get();
  TestApp& t = test_app();
  platform::webview::WindowConfig config;
  config.label = "probe";
  config.url = "about:blank";
  config.visible = false;
  auto window = t.app->windows().build(config);
  ASSERT_TRUE(window.ok()) << window.message();
  platform::app::Plugin* plugin = t.app->plugin_by_name("dazo-device");
  DeviceState& state = t.app->state<DeviceState>();

  auto collector = dazo_test::FrameCollector::make();
  DeviceResult<PcmStartReply> reply = media_start_pcm(state, std::nullopt, 10, collector->sink());
  ASSERT_TRUE(reply.ok()) << reply.error().message();

  plugin->on_page_load(*t.app, **window, PageLoadEvent::Finished);
  ASSERT_TRUE(state.lock()->leases.contains(reply->lease_id));
  ASSERT_TRUE(collector->wait_for_bytes(882 * 4));

  plugin->on_page_load(*t.app, **window, PageLoadEvent::Started);
  collector->mark_stopped();
  EXPECT_TRUE(state.lock()->leases.empty());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(collector->frame_after_stop());
  // The counter goes on.
  EXPECT_EQ(state.lock()->next_lease, 1u);
}

}  // namespace
}  // namespace dazo_device
