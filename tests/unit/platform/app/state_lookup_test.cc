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

// Every command that reads a managed state gives a page this text for it.
TEST(StateLookup, AStateNeverManagedIsNamedWithItsFieldAndCommand) {
  EXPECT_EQ(
      platform::app::unmanaged_state("desktop", "desktop_info").message,
      "state not managed for field `desktop` on command `desktop_info`. You must call `.manage()` before "
      "using this command");
}

}  // namespace
