/*
 * Checks which commands a page may call, given its window, whether it is local, and its address.
 * build_authority() supplies the static rules, and full_authority() adds the capability built from
 * the home origin. expect_exactly() then tries each key of every_command() for one caller and
 * demands a yes or the exact refusal text, so a grant too many fails as surely as one too few. The
 * last tests add further capabilities to such an authority and look at the effect.
 */
#include "src/access/access_rules.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "platform/acl/identifier.h"
#include "src/access/app_manifest.h"
#include "src/access/os_remote_capability.h"
#include "src/access/static_capabilities.h"

namespace dazo_desktop::access {
namespace {

using platform::acl::Authority;
using platform::acl::Caller;
using platform::acl::CapabilityBuilder;
using Keys = std::set<std::string>;

constexpr const char* kHome = "https://app.dev.dazo.example";

platform::url::Url address(std::string_view text) {
  auto u = platform::url::parse(text);
  if (!u.ok()) ADD_FAILURE() << text << ": " << u.message();
  return std::move(u).value();
}

Authority static_authority() {
  auto a = build_authority();
  if (!a.ok()) ADD_FAILURE() << a.message();
  return std::move(a).value();
}

// The static authority with "os-remote" added, as set-up leaves it.
Authority full_authority(std::string_view home = kHome) {
  // Only the origin of home reaches the capability; a path in it makes no difference to the
  // grants.
  Authority a = static_authority();
  platform::url::Url home_url = address(home);
  platform::Status added = a.add_capability(build_os_remote_capability(home_url.origin()));
  if (!added.ok()) ADD_FAILURE() << added.message();
  return a;
}

// Every command a page could name: the shell's, the device plugin's, the
// framework's granted ones and a few it never grants.
Keys every_command() {
  // The keys that expect_exactly() tries. A command missing here is not checked, even when a test
  // names it as allowed, so new commands have to be added here as well.
  Keys keys(shell_commands().begin(), shell_commands().end());
  keys.insert({"plugin:dazo-device|media_start_pcm", "plugin:dazo-device|media_stop_pcm",
               "plugin:dazo-device|storage_list_volumes", "plugin:event|listen", "plugin:event|unlisten",
               "plugin:event|emit", "plugin:event|emit_to", "plugin:window|start_dragging",
               "plugin:window|internal_toggle_maximize", "plugin:deep-link|get_current",
               "plugin:opener|open_url", "plugin:window|close", "plugin:window|set_title",
               "plugin:dialog|open", "plugin:updater|check", "plugin:notification|notify",
               "plugin:global-shortcut|register", "listen", "start_dragging"});
  return keys;
}

// What the remote workspace may call: everything "os-remote" grants.
Keys workspace_commands() {
  Keys keys(shell_commands().begin(), shell_commands().end());
  // desktop_boot stays with the app's own pages, and desktop_debug_log is granted to none of the
  // callers tested below.
  keys.erase("desktop_boot");
  keys.erase("desktop_debug_log");
  keys.insert({"plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit", "plugin:event|emit_to",
               "plugin:window|start_dragging", "plugin:window|internal_toggle_maximize",
               "plugin:deep-link|get_current", "plugin:opener|open_url", "plugin:dazo-device|media_start_pcm",
               "plugin:dazo-device|media_stop_pcm"});
  return keys;
}

void expect_exactly(const Authority& a, const Caller& caller, const Keys& allowed) {
  for (const auto& key : every_command()) {
    SCOPED_TRACE(key);
    platform::Status s = a.check(key, caller);
    if (allowed.count(key)) {
      EXPECT_TRUE(s.ok()) << s.message();
    } else {
      // Ends this caller's loop at the first command wrongly granted; a missing grant is noted and
      // the loop goes on.
      ASSERT_FALSE(s.ok());
      EXPECT_EQ(s.message(), "Command " + key + " not allowed by ACL");
    }
  }
}

Caller local_in(const char* window) { return Caller{window, window, true, nullptr}; }
// Keeps a pointer to page, so the URL must be a named object that outlives the Caller.
Caller remote_in(const char* window, const platform::url::Url& page) {
  return Caller{window, window, false, &page};
}

TEST(AccessRules, ConfigurationHoldsOnlyTheDefaultCapability) {
  auto caps = static_capabilities();
  ASSERT_EQ(caps.size(), 1u);
  const auto& c = caps[0];
  EXPECT_EQ(c.identifier, "default");
  // The pattern os-* covers windows such as os-3, but not one named just os.
  EXPECT_EQ(c.windows, (std::vector<std::string>{"main", "os-*"}));
  EXPECT_TRUE(c.webviews.empty());
  EXPECT_TRUE(c.local);
  EXPECT_TRUE(c.remote_urls.empty());
  EXPECT_EQ(c.platforms, std::vector<std::string>{"linux"});

  // The program carries the file as it is in the tree.
  std::ifstream file(DAZO_SOURCE_DIR "/capabilities/default.json", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  // Compared byte for byte, so a change of spacing or line endings in the file counts as a
  // difference too.
  EXPECT_EQ(default_capability_json(), text.str());
}

TEST(AccessRules, StaticAuthorityGrantsTheOwnPagesFourCommands) {
  Authority a = static_authority();
  const Keys four = {"desktop_boot", "desktop_ready", "plugin:window|internal_toggle_maximize",
                     "plugin:window|start_dragging"};
  auto granted = a.statically_granted_commands();
  EXPECT_EQ(Keys(granted.begin(), granted.end()), four);
  expect_exactly(a, local_in("main"), four);
  expect_exactly(a, local_in("os-3"), four);
  platform::url::Url home = address(kHome);
  // The home address gains its commands only once the os-remote capability is added.
  expect_exactly(a, remote_in("main", home), {});
}

TEST(AccessRules, OsRemoteCapability) {
  platform::url::Url home = address("https://app.dev.dazo.example/workspace/start?x=1#y");
  auto c = build_os_remote_capability(home.origin());
  EXPECT_EQ(c.identifier, "os-remote");
  EXPECT_EQ(c.description, "");
  EXPECT_EQ(c.windows, (std::vector<std::string>{"main", "os-*"}));
  EXPECT_TRUE(c.webviews.empty());
  EXPECT_TRUE(c.local);
  EXPECT_EQ(c.remote_urls, std::vector<std::string>{"https://app.dev.dazo.example/*"});
  EXPECT_FALSE(c.platforms.has_value());
  // An exact count, so a permission added to or taken from the capability needs a change here too.
  ASSERT_EQ(c.permissions.size(), 29u);
  EXPECT_EQ(c.permissions.front(), "allow-desktop-ready");
  EXPECT_EQ(c.permissions.back(), "dazo-device:default");

  platform::url::Url on_port = address("https://app.dev.dazo.example:8443/w/");
  EXPECT_EQ(build_os_remote_capability(on_port.origin()).remote_urls,
            std::vector<std::string>{"https://app.dev.dazo.example:8443/*"});
}

TEST(AccessRules, WhoMayCallWhat) {
  Authority a = full_authority();
  Keys own_pages = workspace_commands();
  // Own pages get the union of both capabilities: os-remote also applies to local pages, and
  // desktop_boot comes from the default one alone.
  own_pages.insert("desktop_boot");

  platform::url::Url home = address("https://app.dev.dazo.example/");
  platform::url::Url deep = address("https://app.dev.dazo.example/chat/42?tab=files#top");
  platform::url::Url sign_in = address("https://auth.dev.dazo.example/login");
  platform::url::Url elsewhere = address("https://example.org/");

  struct Case {
    const char* name;
    Caller caller;
    Keys allowed;
  };
  // The window label must match in full: mainx is not main, and os lacks the hyphen of os-*. The
  // right page in the wrong window gets nothing, and so does the right window with a wrong page.
  const Case cases[] = {
      {"own pages in main", local_in("main"), own_pages},
      {"own pages in os-3", local_in("os-3"), own_pages},
      {"home in main", remote_in("main", home), workspace_commands()},
      {"home deep page in os-12", remote_in("os-12", deep), workspace_commands()},
      {"sign-in host in main", remote_in("main", sign_in), {}},
      {"other origin in main", remote_in("main", elsewhere), {}},
      {"own pages in another window", local_in("settings"), {}},
      {"home in another window", remote_in("mainx", home), {}},
      {"home in window os", remote_in("os", home), {}},
      {"no page, not local", Caller{"main", "main", false, nullptr}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_exactly(a, c.caller, c.allowed);
  }
}

TEST(AccessRules, LookAlikesOfTheHomeOriginGetNothing) {
  Authority a = full_authority();
  // These differ from home in the origin: a longer host, a host after the @ that turns the name
  // before it into a user, the name only in the path, another port, another scheme, a trailing
  // dot, and a Cyrillic letter in place of the Latin a.
  for (const char* page : {
           "https://app.dev.dazo.example.evil.test/",
           "https://app.dev.dazo.example@evil.test/",
           "https://evil.test/app.dev.dazo.example/",
           "https://app.dev.dazo.example:8443/",
           "http://app.dev.dazo.example/",
           "https://app.dev.dazo.example./",
           "https://\xd0\xb0pp.dev.dazo.example/",
       }) {
    SCOPED_TRACE(page);
    platform::url::Url u = address(page);
    expect_exactly(a, remote_in("main", u), {});
  }
  // The same origin written differently is the home origin.
  platform::url::Url upper = address("HTTPS://APP.DEV.DAZO.EXAMPLE:443/");
  // Parsing lowers the case of scheme and host and drops 443 as the https default, which leaves
  // the home origin.
  EXPECT_TRUE(a.check("desktop_ready", remote_in("main", upper)).ok());
}

TEST(AccessRules, HomeWithPathCoversTheWholeOrigin) {
  Authority a = full_authority("https://app.dev.dazo.example/workspace/");
  platform::url::Url elsewhere_on_origin = address("https://app.dev.dazo.example/settings");
  expect_exactly(a, remote_in("main", elsewhere_on_origin), workspace_commands());
}

TEST(AccessRules, EveryDeclaredPermissionResolves) {
  Authority a = full_authority();
  // A deny beats an allow, whichever capability grants it: the shell commands given by os-remote
  // vanish from main, and media_stop_pcm, allowed and denied in this same capability, is refused.
  // The storage permission adds storage_list_volumes, which os-remote does not grant.
  CapabilityBuilder lockdown("lockdown");
  lockdown.window("main").remote(std::string(kHome) + "/*").permission("dazo-device:storage");
  for (auto command : shell_commands()) lockdown.permission(platform::acl::deny_identifier(command));
  for (const char* id : {"dazo-device:allow-media-start-pcm", "dazo-device:allow-media-stop-pcm",
                         "dazo-device:allow-storage-list-volumes", "dazo-device:deny-media-stop-pcm"}) {
    lockdown.permission(id);
  }
  // Adding fails on a permission name that is not declared, so success here means that each name
  // resolved.
  ASSERT_TRUE(a.add_capability(lockdown.build()).ok());

  platform::url::Url home = address(kHome);
  expect_exactly(a, remote_in("main", home),
                 {"plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit", "plugin:event|emit_to",
                  "plugin:window|start_dragging", "plugin:window|internal_toggle_maximize",
                  "plugin:deep-link|get_current", "plugin:opener|open_url",
                  "plugin:dazo-device|media_start_pcm", "plugin:dazo-device|storage_list_volumes"});
  // Untouched where the lock-down does not reach.
  expect_exactly(a, remote_in("os-1", home), workspace_commands());
}

TEST(AccessRules, UnknownPermissionInARunTimeCapabilityIsRefused) {
  Authority a = full_authority();
  // allow-storage resembles the declared storage and allow-storage-list-volumes but is neither;
  // the error names both the capability and the permission.
  platform::Status s = a.add_capability(
      CapabilityBuilder("extra").window("main").permission("dazo-device:allow-storage").build());
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.message(),
            "capability 'extra' names permission 'dazo-device:allow-storage', which no manifest declares");
}

}  // namespace
}  // namespace dazo_desktop::access
