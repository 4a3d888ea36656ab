#include "platform/acl/capability.h"

#include <gtest/gtest.h>

namespace platform::acl {
namespace {

using Strings = std::vector<std::string>;

TEST(Capability, ParsesEveryField) {
  auto c = parse_capability(R"({
    "identifier": "panel",
    "description": "Side panel",
    "windows": ["main", "os-*"],
    "webviews": ["panel-*"],
    "local": false,
    "remote": {"urls": ["https://a.example/*"]},
    "platforms": ["linux"],
    "permissions": ["allow-ping", "tool:default", "core:window:allow-start-dragging"]
  })");
  ASSERT_TRUE(c.ok()) << c.message();
  EXPECT_EQ(c->identifier, "panel");
  EXPECT_EQ(c->description, "Side panel");
  EXPECT_EQ(c->windows, (Strings{"main", "os-*"}));
  EXPECT_EQ(c->webviews, Strings{"panel-*"});
  EXPECT_FALSE(c->local);
  EXPECT_EQ(c->remote_urls, Strings{"https://a.example/*"});
  EXPECT_EQ(c->platforms, Strings{"linux"});
  EXPECT_EQ(c->permissions, (Strings{"allow-ping", "tool:default", "core:window:allow-start-dragging"}));
}

TEST(Capability, OptionalFieldsDefault) {
  auto c = parse_capability(R"({"identifier": "x", "permissions": []})");
  ASSERT_TRUE(c.ok()) << c.message();
  EXPECT_TRUE(c->local);
  EXPECT_TRUE(c->windows.empty());
  EXPECT_TRUE(c->webviews.empty());
  EXPECT_TRUE(c->remote_urls.empty());
  EXPECT_FALSE(c->platforms.has_value());
  EXPECT_EQ(c->description, "");
}

TEST(Capability, MalformedJsonIsAnErrorValue) {
  const char* bad[] = {
      "",
      "{",
      "[]",
      R"({"permissions": []})",
      R"({"identifier": "", "permissions": []})",
      R"({"identifier": 7, "permissions": []})",
      R"({"identifier": "x"})",
      R"({"identifier": "x", "permissions": "allow-ping"})",
      R"({"identifier": "x", "permissions": [{"identifier": "allow-ping"}]})",
      R"({"identifier": "x", "permissions": [], "window": ["main"]})",
      R"({"identifier": "x", "permissions": [], "windows": "main"})",
      R"({"identifier": "x", "permissions": [], "local": "yes"})",
      R"({"identifier": "x", "permissions": [], "remote": ["https://a.example/*"]})",
      R"({"identifier": "x", "permissions": [], "remote": {"urls": ["https://a.example/*"], "x": 1}})",
      R"({"identifier": "x", "permissions": [], "platforms": [1]})",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    auto c = parse_capability(text);
    ASSERT_FALSE(c.ok());
    EXPECT_NE(c.message().find("invalid capability"), std::string::npos) << c.message();
  }
}

TEST(Capability, BuilderKeepsOrder) {
  Capability c = CapabilityBuilder("run")
                     .remote("https://a.example/*")
                     .window("main")
                     .window("os-*")
                     .permission("allow-b")
                     .permission("allow-a")
                     .permission("core:event:default")
                     .build();
  EXPECT_EQ(c.identifier, "run");
  EXPECT_EQ(c.windows, (Strings{"main", "os-*"}));
  EXPECT_EQ(c.remote_urls, Strings{"https://a.example/*"});
  EXPECT_EQ(c.permissions, (Strings{"allow-b", "allow-a", "core:event:default"}));
  EXPECT_FALSE(c.platforms.has_value());
}

TEST(CapabilityDeathTest, InvalidPermissionIdentifierIsFatal) {
  EXPECT_DEATH(CapabilityBuilder("x").permission("Allow-ping"), "invalid permission identifier 'Allow-ping'");
  EXPECT_DEATH((void)parse_capability(R"({"identifier": "x", "permissions": ["allow_ping"]})"),
               "invalid permission identifier 'allow_ping'");
}

}  // namespace
}  // namespace platform::acl
