/*
 * Pins the ids, order and wording of the tray menu, and how its texts and the tooltip follow the
 * inbox count and the update flag.
 */
#include "src/tray/tray_texts.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::services::tray::MenuEntry;
namespace tray = dazo_desktop::tray;

// Flattens a menu to strings so that one comparison covers ids, texts, order and separators.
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
  // Separators count as entries, so the inbox is at index 2 and the update item, after the first
  // separator, at index 4.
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

}  // namespace
