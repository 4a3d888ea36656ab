/*
 * Drives the event hub with pages that record what they are sent. Listening returns an id,
 * emitting delivers to matching listeners, and a label or a flag narrows who gets the event. The
 * tests read the recorded lists right after emitting, so delivery must be finished by the time
 * emit returns.
 */
#include "platform/ipc/event_hub.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

using platform::ipc::EventHub;

// Keeps each event as its handler number, a space and the text, so one comparison covers both.
// Channel deliveries are ignored, as these tests send only events.
class RecordingPage : public platform::ipc::Receiver {
 public:
  RecordingPage(uint64_t id, std::string label) : id_(id), label_(std::move(label)) {}
  uint64_t page_id() const override { return id_; }
  std::string window_label() const override { return label_; }
  void deliver_channel_json(uint64_t, std::string) override {}
  void deliver_channel_raw(uint64_t, platform::ipc::Bytes) override {}
  void deliver_event(uint64_t handler, std::string text) override {
    std::lock_guard lock(mutex);
    events.push_back(std::to_string(handler) + " " + text);
  }
  std::mutex mutex;
  std::vector<std::string> events;

 private:
  uint64_t id_;
  std::string label_;
};

TEST(EventHub, BroadcastsToEveryListeningPageInOrder) {
  EventHub hub;
  auto main = std::make_shared<RecordingPage>(1, "main");
  auto extra = std::make_shared<RecordingPage>(2, "os-1");
  // The 10 is the page's own handler number; the id returned by the hub is a different number and
  // appears inside the delivered JSON.
  uint64_t a = hub.listen_page(main, "dazo-deep-link", 10);
  uint64_t b = hub.listen_page(extra, "dazo-deep-link", 20);
  // Never emitted, so the count of 2 for this page also shows that names are matched.
  hub.listen_page(extra, "other", 30);
  ASSERT_TRUE(hub.emit("dazo-deep-link", "dazo://one").ok());
  ASSERT_TRUE(hub.emit("dazo-deep-link", "dazo://two").ok());
  ASSERT_EQ(main->events.size(), 2u);
  EXPECT_EQ(main->events[0],
            "10 {\"event\":\"dazo-deep-link\",\"id\":" + std::to_string(a) + ",\"payload\":\"dazo://one\"}");
  EXPECT_NE(main->events[1].find("dazo://two"), std::string::npos);
  EXPECT_EQ(extra->events.size(), 2u);

  // The label limits delivery to one window, so the main page's count stays at 2.
  ASSERT_TRUE(hub.emit("dazo-deep-link", "dazo://only-extra", std::string("os-1")).ok());
  EXPECT_EQ(main->events.size(), 2u);
  ASSERT_EQ(extra->events.size(), 3u);
  EXPECT_EQ(extra->events[2], "20 {\"event\":\"dazo-deep-link\",\"id\":" + std::to_string(b) +
                                  ",\"payload\":\"dazo://only-extra\"}");

  // One page leaves by its listener id, the other is dropped whole with both its listeners.
  hub.unlisten_page(1, "dazo-deep-link", a);
  hub.forget_page(2);
  ASSERT_TRUE(hub.emit("dazo-deep-link", "dazo://none").ok());
  EXPECT_EQ(main->events.size(), 2u);
  EXPECT_EQ(extra->events.size(), 3u);
}

TEST(EventHub, PageEmitsNeverReachNativeListeners) {
  EventHub hub;
  int native = 0;
  hub.listen_native("deep-link://new-url", [&](const nlohmann::json&) { ++native; });
  // The false marks an emit that must not reach native listeners. It still succeeds, though nobody
  // hears it.
  ASSERT_TRUE(hub.emit("deep-link://new-url", nlohmann::json::array(), std::nullopt, false).ok());
  EXPECT_EQ(native, 0);
  ASSERT_TRUE(hub.emit("deep-link://new-url", nlohmann::json::array()).ok());
  EXPECT_EQ(native, 1);
}

TEST(EventHub, RefusesBadNames) {
  EventHub hub;
  EXPECT_FALSE(hub.emit("", nullptr).ok());
  EXPECT_FALSE(hub.emit("bad name", nullptr).ok());
  // A quote is refused too, like a space or an empty name.
  EXPECT_FALSE(hub.emit("x\"y", nullptr).ok());
  EXPECT_TRUE(EventHub::valid_event_name("desktop-sync-event"));
}

}  // namespace
