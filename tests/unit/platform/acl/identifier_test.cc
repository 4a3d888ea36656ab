#include "platform/acl/identifier.h"

#include <gtest/gtest.h>

#include "platform/acl/manifest.h"

namespace platform::acl {
namespace {

TEST(PermissionIdentifier, Validity) {
  struct Case {
    const char* id;
    bool valid;
  };
  const Case cases[] = {
      {"allow-desktop-ready", true},
      {"a", true},
      {"0", true},
      {"a1-b2--c", true},
      {"dazo-device:default", true},
      {"core:window:allow-start-dragging", true},
      {"core:event:default", true},
      {"core:default", true},
      {"", false},
      {"-allow", false},
      {"allow-", false},
      {"Allow-x", false},
      {"allow_x", false},
      {"allow x", false},
      {"allow.x", false},
      {"allow-\xc3\xa9", false},
      {"__app-acl__", false},
      {"owner:", false},
      {":name", false},
      {"owner::name", false},
      {"owner:-name", false},
      {"owner-:name", false},
      {"opener:x:y", false},  // three parts only under "core"
      {"core::x", false},
      {"core:a:b:c", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(is_valid_permission_identifier(c.id), c.valid);
  }
  // A NUL inside is not cut off as a C string would be.
  EXPECT_FALSE(is_valid_permission_identifier(std::string_view("allow\0x", 7)));
}

TEST(PermissionIdentifier, AllowAndDenyFormsOfACommand) {
  EXPECT_EQ(allow_identifier("desktop_sync_pick_folder"), "allow-desktop-sync-pick-folder");
  EXPECT_EQ(deny_identifier("desktop_sync_pick_folder"), "deny-desktop-sync-pick-folder");
  EXPECT_EQ(allow_identifier("listen"), "allow-listen");
  Permission deny = deny_permission("start_dragging");
  EXPECT_EQ(deny.name, "deny-start-dragging");
  EXPECT_TRUE(deny.allow.empty());
  EXPECT_EQ(deny.deny, std::vector<std::string>{"start_dragging"});
}

TEST(PermissionIdentifier, SplitsIntoOwnerAndName) {
  struct Case {
    const char* id;
    std::string_view owner, name;
  };
  const Case cases[] = {
      {"allow-desktop-boot", kAppOwner, "allow-desktop-boot"},
      {"dazo-device:default", "dazo-device", "default"},
      {"core:window:allow-start-dragging", "core:window", "allow-start-dragging"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    PermissionRef ref = split_permission_identifier(c.id);
    EXPECT_EQ(ref.owner, c.owner);
    EXPECT_EQ(ref.name, c.name);
  }
}

TEST(CommandKey, ByOwner) {
  EXPECT_EQ(command_key(kAppOwner, "desktop_boot"), "desktop_boot");
  EXPECT_EQ(command_key("dazo-device", "media_start_pcm"), "plugin:dazo-device|media_start_pcm");
  EXPECT_EQ(command_key("core:event", "listen"), "plugin:event|listen");
  EXPECT_EQ(command_key("core:window", "start_dragging"), "plugin:window|start_dragging");
  EXPECT_EQ(command_key("deep-link", "get_current"), "plugin:deep-link|get_current");
}

}  // namespace
}  // namespace platform::acl
