#include "platform/acl/authority.h"

#include <gtest/gtest.h>

#include "platform/acl/framework_manifests.h"
#include "platform/acl/identifier.h"

namespace platform::acl {
namespace {

// A small application with three commands and a plugin "tool" with two.
std::vector<Manifest> fixture_manifests() {
  Manifest app{std::string(kAppOwner), {}, {}};
  for (const char* c : {"ping", "pong", "secret"}) {
    app.permissions.push_back(allow_permission(c));
    app.permissions.push_back(deny_permission(c));
  }
  Manifest tool{"tool", {}, {}};
  tool.permissions = {allow_permission("run"), allow_permission("peek"), deny_permission("run")};
  tool.sets = {{"default", {}, {"allow-run"}}, {"all", {}, {"allow-run", "allow-peek"}}};
  std::vector<Manifest> out{app, tool};
  for (auto& m : framework_manifests()) out.push_back(std::move(m));
  return out;
}

Authority build(const std::vector<Capability>& capabilities, std::string platform = "linux") {
  auto a = Authority::build(fixture_manifests(), capabilities, std::move(platform));
  if (!a.ok()) ADD_FAILURE() << a.message();
  return std::move(a).value();
}

url::Url address(std::string_view text) {
  auto u = url::parse(text);
  if (!u.ok()) ADD_FAILURE() << text << ": " << u.message();
  return std::move(u).value();
}

Caller local_in(std::string window, std::string webview = "") {
  if (webview.empty()) webview = window;
  return Caller{std::move(window), std::move(webview), true, nullptr};
}

Caller remote_in(std::string window, const url::Url& page) { return Caller{window, window, false, &page}; }

bool allowed(const Authority& a, std::string_view key, const Caller& caller) {
  return a.check(key, caller).ok();
}

TEST(Authority, DeniesByDefaultWithTheFixedText) {
  Authority a = build({});
  url::Url page = address("https://a.example/");
  Status s = a.check("ping", local_in("main"));
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.message(), "Command ping not allowed by ACL");
  EXPECT_EQ(a.check("plugin:tool|run", remote_in("main", page)).message(),
            "Command plugin:tool|run not allowed by ACL");
  EXPECT_TRUE(a.statically_granted_commands().empty());
}

TEST(Authority, GrantCoversItsContextAndWindowsOnly) {
  Authority a = build({
      CapabilityBuilder("own-pages")
          .window("main")
          .window("os-*")
          .local(true)
          .permission("allow-ping")
          .build(),
      CapabilityBuilder("site")
          .window("main")
          .local(false)
          .remote("https://a.example/*")
          .permission("allow-pong")
          .build(),
  });
  url::Url site = address("https://a.example/x");
  url::Url other = address("https://b.example/x");
  struct Case {
    const char* name;
    const char* key;
    Caller caller;
    bool allowed;
  };
  const Case cases[] = {
      {"local main", "ping", local_in("main"), true},
      {"local os-2", "ping", local_in("os-2"), true},
      {"local other window", "ping", local_in("settings"), false},
      {"remote site, local-only grant", "ping", remote_in("main", site), false},
      {"remote site", "pong", remote_in("main", site), true},
      {"remote site, window not covered", "pong", remote_in("os-2", site), false},
      {"remote other origin", "pong", remote_in("main", other), false},
      {"local, remote-only grant", "pong", local_in("main"), false},
      {"neither local nor a page", "pong", Caller{"main", "main", false, nullptr}, false},
      {"neither local nor a page, local grant", "ping", Caller{"main", "main", false, nullptr}, false},
      {"never granted", "secret", local_in("main"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(allowed(a, c.key, c.caller), c.allowed);
  }
  EXPECT_EQ(a.statically_granted_commands(), (std::vector<std::string>{"ping", "pong"}));
}

TEST(Authority, WebviewPatternsNarrowAWindowGrant) {
  Authority a =
      build({CapabilityBuilder("panel").window("main").webview("panel-*").permission("allow-ping").build()});
  EXPECT_TRUE(allowed(a, "ping", local_in("main", "panel-1")));
  EXPECT_FALSE(allowed(a, "ping", local_in("main", "main")));
  EXPECT_FALSE(allowed(a, "ping", local_in("os-1", "panel-1")));
}

TEST(Authority, SetsAndPluginKeys) {
  Authority a = build({CapabilityBuilder("c").window("main").permission("tool:default").build()});
  EXPECT_TRUE(allowed(a, "plugin:tool|run", local_in("main")));
  EXPECT_FALSE(allowed(a, "plugin:tool|peek", local_in("main")));
  EXPECT_FALSE(allowed(a, "run", local_in("main")));  // the plain name is the app's, not the plugin's

  ASSERT_TRUE(a.add_capability(CapabilityBuilder("d").window("main").permission("tool:all").build()).ok());
  EXPECT_TRUE(allowed(a, "plugin:tool|peek", local_in("main")));
}

TEST(Authority, DenialWinsWhereItCovers) {
  Authority a = build({
      CapabilityBuilder("grant").window("*").permission("allow-ping").permission("tool:default").build(),
      CapabilityBuilder("refuse").window("os-*").permission("deny-ping").build(),
  });
  EXPECT_TRUE(allowed(a, "ping", local_in("main")));
  EXPECT_FALSE(allowed(a, "ping", local_in("os-1")));

  // A run-time denial also beats a static grant, and the other way round.
  ASSERT_TRUE(
      a.add_capability(CapabilityBuilder("late").window("main").permission("tool:deny-run").build()).ok());
  EXPECT_FALSE(allowed(a, "plugin:tool|run", local_in("main")));
  EXPECT_TRUE(allowed(a, "plugin:tool|run", local_in("os-1")));
  ASSERT_TRUE(a.add_capability(CapabilityBuilder("later").window("*").permission("allow-ping").build()).ok());
  EXPECT_FALSE(allowed(a, "ping", local_in("os-1")));
}

TEST(Authority, RunTimeCapabilityAddsGrants) {
  Authority a = build({});
  url::Url site = address("https://a.example:8443/w");
  Capability c = CapabilityBuilder("site")
                     .remote("https://a.example:8443/*")
                     .window("main")
                     .permission("allow-pong")
                     .build();
  ASSERT_TRUE(a.add_capability(c).ok());
  EXPECT_TRUE(allowed(a, "pong", remote_in("main", site)));
  EXPECT_TRUE(allowed(a, "pong", local_in("main")));  // "local" defaults to yes
  EXPECT_TRUE(a.statically_granted_commands().empty());

  Status again = a.add_capability(c);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.message(), "capability 'site' already exists");
}

TEST(Authority, RefusedRunTimeCapabilityGrantsNothing) {
  Authority a = build({});
  const Capability bad[] = {
      CapabilityBuilder("unknown")
          .window("main")
          .permission("allow-ping")
          .permission("allow-nothing")
          .build(),
      CapabilityBuilder("unknown-owner")
          .window("main")
          .permission("allow-ping")
          .permission("nobody:default")
          .build(),
      CapabilityBuilder("bad-url")
          .window("main")
          .remote("https://*.a.example/*")
          .permission("allow-ping")
          .build(),
      CapabilityBuilder("").window("main").permission("allow-ping").build(),
  };
  const char* texts[] = {
      "capability 'unknown' names permission 'allow-nothing', which no manifest declares",
      "capability 'unknown-owner' names permission 'nobody:default', which no manifest declares",
      "capability 'bad-url': invalid remote URL pattern 'https://*.a.example/*': unsupported character '*'",
      "a capability needs an identifier",
  };
  for (size_t i = 0; i < std::size(bad); ++i) {
    SCOPED_TRACE(bad[i].identifier);
    Status s = a.add_capability(bad[i]);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.message(), texts[i]);
  }
  EXPECT_FALSE(allowed(a, "ping", local_in("main")));
  // The refused identifier stays free.
  EXPECT_TRUE(
      a.add_capability(CapabilityBuilder("unknown").window("main").permission("allow-ping").build()).ok());
  EXPECT_TRUE(allowed(a, "ping", local_in("main")));
}

TEST(Authority, StaticCapabilityErrorsAreValues) {
  auto unknown = Authority::build(fixture_manifests(),
                                  {CapabilityBuilder("c").window("main").permission("tool:nope").build()});
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.message(), "capability 'c' names permission 'tool:nope', which no manifest declares");

  Capability c = CapabilityBuilder("c").window("main").build();
  auto twice = Authority::build(fixture_manifests(), {c, c});
  ASSERT_FALSE(twice.ok());
  EXPECT_EQ(twice.message(), "capability 'c' is declared twice");
}

TEST(Authority, MalformedManifestsAreRefused) {
  struct Case {
    const char* name;
    std::vector<Manifest> manifests;
    const char* text;
  };
  Manifest tool{"tool", {allow_permission("run")}, {}};
  Manifest bad_set = tool;
  bad_set.sets = {{"default", {}, {"allow-walk"}}};
  Manifest clash = tool;
  clash.sets = {{"allow-run", {}, {"allow-run"}}};
  Manifest repeated = tool;
  repeated.permissions.push_back(allow_permission("run"));
  Manifest bad_name{"tool", {Permission{"Allow_run", {}, {"run"}, {}}}, {}};
  const Case cases[] = {
      {"set names unknown",
       {bad_set},
       "permission set 'tool:default' names permission 'allow-walk' that its manifest does not declare"},
      {"set clashes", {clash}, "permission set 'allow-run' clashes with another name in manifest 'tool'"},
      {"permission twice", {repeated}, "permission 'allow-run' declared twice in manifest 'tool'"},
      {"bad name", {bad_name}, "invalid permission name 'Allow_run' in manifest 'tool'"},
      {"owner twice", {tool, tool}, "permission manifest 'tool' declared twice"},
      {"bad owner", {Manifest{"Tool", {}, {}}}, "invalid permission manifest owner 'Tool'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = Authority::build(c.manifests, {});
    ASSERT_FALSE(a.ok());
    EXPECT_EQ(a.message(), c.text);
  }
}

TEST(Authority, PlatformRestriction) {
  Capability linux_only =
      CapabilityBuilder("linux-only").window("main").platform("linux").permission("allow-ping").build();
  Capability mac_only =
      CapabilityBuilder("mac-only").window("main").platform("macos").permission("allow-pong").build();
  Authority on_linux = build({linux_only, mac_only}, "linux");
  EXPECT_TRUE(allowed(on_linux, "ping", local_in("main")));
  EXPECT_FALSE(allowed(on_linux, "pong", local_in("main")));
  Authority on_mac = build({linux_only, mac_only}, "macos");
  EXPECT_FALSE(allowed(on_mac, "ping", local_in("main")));
  EXPECT_TRUE(allowed(on_mac, "pong", local_in("main")));

  // Restricted away, but still checked.
  auto unknown = Authority::build(
      fixture_manifests(), {CapabilityBuilder("x").platform("macos").permission("allow-nothing").build()});
  EXPECT_FALSE(unknown.ok());
}

TEST(Authority, OpenerDefaultUrlsIsDeclaredButGrantsNoCommand) {
  Authority a = build({CapabilityBuilder("c").window("*").permission("opener:allow-default-urls").build()});
  EXPECT_FALSE(allowed(a, "plugin:opener|open_url", local_in("main")));
  EXPECT_TRUE(a.statically_granted_commands().empty());
}

}  // namespace
}  // namespace platform::acl
