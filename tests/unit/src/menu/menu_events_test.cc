/*
 * Pins how an item's id becomes a command: a path gives a navigate command, else a chord gives a
 * chord command, else there is no command.
 */
#include "src/menu/menu_events.h"

#include <gtest/gtest.h>

#include <vector>

#include "src/bridge/page_menu.h"

namespace {

TEST(PageItemCommand, FirstItemWithTheIdDecidesPathBeforeChord) {
  using dazo_desktop::bridge::SpecItem;
  using dazo_desktop::menu::page_item_command;
  using Keys = std::vector<std::string>;
  // The ids "chord" and "none" appear twice, and each later duplicate has a path. A lookup that
  // went past the first match would return a navigate command and fail.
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
