#include "platform/services/tray/tray_menu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "src/bridge/page_menu.h"
#include "src/menu/menu_events.h"
#include "src/tray/inbox_count.h"
#include "src/tray/tray_texts.h"

namespace {

using platform::services::tray::MenuEntry;
namespace tray = dazo_desktop::tray;

std::vector<std::string> texts(const platform::services::tray::Menu& menu) {
  std::vector<std::string> out;
  for (const auto& e : menu.entries)
    out.push_back(e.kind == MenuEntry::Kind::Separator ? "---" : e.id + "=" + e.text);
  return out;
}

TEST(TrayMenu, SevenEntriesWithTheCountAndTheUpdateState) {
  auto idle = tray::tray_menu_for(0, false);
  ASSERT_TRUE(idle.ok());
  EXPECT_EQ(texts(*idle), (std::vector<std::string>{
                              "tray:open=Open DAZO", "tray:new-chat=New chat", "tray:inbox=Inbox", "---",
                              "desktop:update=Check for updates\u2026", "---", "tray:quit=Quit DAZO"}));
  auto waiting = tray::tray_menu_for(1234, true);
  ASSERT_TRUE(waiting.ok());
  EXPECT_EQ(waiting->entries[2].text, "Inbox (1234)");
  EXPECT_EQ(waiting->entries[4].text, "Restart to update");
}

TEST(TrayMenu, InboxTextAndTooltipFollowTheCount) {
  struct Case {
    int64_t count;
    const char* item;
    const char* tooltip;
  } cases[] = {
      {0, "Inbox", "DAZO"},
      {-3, "Inbox", "DAZO"},
      {1, "Inbox (1)", "DAZO \u00b7 1 in your Inbox"},
      {12, "Inbox (12)", "DAZO \u00b7 12 in your Inbox"},
      {INT64_MAX, "Inbox (9223372036854775807)", "DAZO \u00b7 9223372036854775807 in your Inbox"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(tray::inbox_item_text(c.count), c.item);
    EXPECT_EQ(tray::tray_tooltip(c.count), c.tooltip);
  }
}

TEST(TrayMenu, ItemsNeedAnIdAndUtf8Text) {
  EXPECT_FALSE(platform::services::tray::make_menu_item("", "Open").ok());
  EXPECT_FALSE(platform::services::tray::make_menu_item("a", "bad \xff text").ok());
  auto item = platform::services::tray::make_menu_item("a", "Caf\u00e9");
  ASSERT_TRUE(item.ok());
  EXPECT_EQ(item->text, "Caf\u00e9");
}

TEST(InboxCount, OnlyAChangedCountReachesTheSurfaces) {
  std::atomic<int64_t> stored{0};
  struct Step {
    int64_t count;
    bool changes;
    std::optional<int64_t> badge;
    int64_t stored_after;
  } steps[] = {
      {5, true, 5, 5},    // shown
      {5, false, {}, 5},  // same again: nothing
      {-2, true, {}, 0},  // below one removes the badge, stores 0
      {0, false, {}, 0},  // 0 after a negative: nothing
      {1, true, 1, 1},   {0, true, {}, 0},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.count);
    auto change = tray::exchange_inbox_count(stored, s.count);
    EXPECT_EQ(change.has_value(), s.changes);
    if (change) {
      EXPECT_EQ(change->badge, s.badge);
    }
    EXPECT_EQ(stored.load(), s.stored_after);
  }
}

TEST(InboxCount, OfRacingCallersWithOneCountOnlyOneSeesTheChange) {
  std::atomic<int64_t> stored{0};
  std::atomic<int> changes{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      for (int round = 0; round < 1000; ++round)
        if (tray::exchange_inbox_count(stored, 7)) changes.fetch_add(1);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(changes.load(), 1);
}

TEST(PageItemCommand, FirstItemWithTheIdDecidesPathBeforeChord) {
  using dazo_desktop::bridge::SpecItem;
  using dazo_desktop::menu::page_item_command;
  using Keys = std::vector<std::string>;
  std::vector<SpecItem> items{
      {"both", "B", "m", Keys{"mod", "K"}, "/both"},  {"chord", "C", "m", Keys{"mod", "N"}, std::nullopt},
      {"none", "N", "m", std::nullopt, std::nullopt}, {"chord", "C2", "m", std::nullopt, "/second"},
      {"none", "N2", "m", std::nullopt, "/later"},
  };
  EXPECT_EQ(page_item_command(items, "both"), (nlohmann::json{{"kind", "navigate"}, {"path", "/both"}}));
  EXPECT_EQ(page_item_command(items, "chord")->dump(), R"({"chord":["mod","N"],"kind":"chord"})");
  EXPECT_EQ(page_item_command(items, "none"), std::nullopt);
  EXPECT_EQ(page_item_command(items, "Both"), std::nullopt);
  EXPECT_EQ(page_item_command({}, "both"), std::nullopt);
}

}  // namespace
