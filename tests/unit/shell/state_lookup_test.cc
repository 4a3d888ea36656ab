#include <gtest/gtest.h>

#include "platform/app/state_registry.h"
#include "src/bridge/page_menu.h"
#include "src/state/desktop.h"

namespace {

TEST(StateLookupDeathTest, AnUnregisteredStateEndsTheProgramWithItsName) {
  platform::app::StateRegistry registry;
  EXPECT_DEATH(registry.get<dazo_desktop::state::Desktop>(),
               "state\\(\\) called before manage\\(\\) for dazo_desktop::state::Desktop");
  EXPECT_DEATH(registry.get<dazo_desktop::bridge::MenuSpec>(),
               "state\\(\\) called before manage\\(\\) for dazo_desktop::bridge::MenuSpec");
}

TEST(StateLookup, EachTypeIsRegisteredOnce) {
  platform::app::StateRegistry registry;
  auto first = std::make_shared<dazo_desktop::bridge::MenuSpec>();
  first->items.push_back({"a", "A", "m", std::nullopt, std::nullopt});
  EXPECT_TRUE(registry.manage_shared(first));
  EXPECT_FALSE(registry.manage_shared(std::make_shared<dazo_desktop::bridge::MenuSpec>()));
  EXPECT_EQ(registry.get<dazo_desktop::bridge::MenuSpec>().items.size(), 1u);
  EXPECT_EQ(registry.try_get<dazo_desktop::state::Desktop>(), nullptr);
}

TEST(StateLookup, ACommandGetsTheStateOrTheTextNamingItsFieldAndCommand) {
  platform::app::StateRegistry registry;
  auto missing = registry.for_command<dazo_desktop::state::Desktop>("desktop", "desktop_info");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(
      missing.message(),
      "state not managed for field `desktop` on command `desktop_info`. You must call `.manage()` before "
      "using this command");
  auto spec = std::make_shared<dazo_desktop::bridge::MenuSpec>();
  ASSERT_TRUE(registry.manage_shared(spec));
  auto found = registry.for_command<dazo_desktop::bridge::MenuSpec>("spec", "desktop_set_menu");
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(*found, spec.get());
}

}  // namespace
