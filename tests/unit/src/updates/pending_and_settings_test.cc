#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "src/updates/pending.h"
#include "src/updates/updater_plugin.h"

namespace {

using namespace dazo_desktop::updates;

TEST(PendingState, TheLastStoreWinsAndATakeEmptiesIt) {
  Pending pending;
  EXPECT_FALSE(take_pending(pending));
  PendingUpdate first{{.version = "0.9.2"}, {1, 2}};
  PendingUpdate second{{.version = "0.9.3"}, {3}};
  store_pending(pending, std::move(first));
  store_pending(pending, std::move(second));
  auto taken = take_pending(pending);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->update.version, "0.9.3");
  EXPECT_EQ(taken->bytes, std::vector<std::uint8_t>{3});
  EXPECT_FALSE(pending.value);
  EXPECT_FALSE(take_pending(pending));
}

TEST(UpdaterSettingsReader, TakesEndpointsAndKeyAndRefusesWrongTypes) {
  auto full = parse_updater_settings(
      {{"endpoints", {"https://a/latest.json", "https://b/latest.json"}}, {"pubkey", "a2V5"}, {"other", 1}});
  ASSERT_TRUE(full) << full.message();
  EXPECT_EQ(full->endpoints, (std::vector<std::string>{"https://a/latest.json", "https://b/latest.json"}));
  EXPECT_EQ(full->pubkey, "a2V5");

  for (const nlohmann::json& empty : {nlohmann::json(), nlohmann::json::object()}) {
    auto none = parse_updater_settings(empty);
    ASSERT_TRUE(none) << none.message();
    EXPECT_TRUE(none->endpoints.empty());
  }

  const std::pair<nlohmann::json, const char*> bad[] = {
      {nlohmann::json::array(), "the updater settings are not an object"},
      {{{"endpoints", "https://a/latest.json"}}, "the updater's \"endpoints\" is not a list"},
      {{{"endpoints", {"https://a", 7}}}, "an updater endpoint is not a text"},
      {{{"pubkey", nlohmann::json::array()}}, "the updater's \"pubkey\" is not a text"},
  };
  for (const auto& [settings, message] : bad) {
    auto r = parse_updater_settings(settings);
    ASSERT_FALSE(r) << settings.dump();
    EXPECT_EQ(r.message(), message);
  }
}

}  // namespace
