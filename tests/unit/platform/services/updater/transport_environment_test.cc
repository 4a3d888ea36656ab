/*
 * Tests how proxy and certificate settings are chosen from environment variables. The variables
 * come from a lookup function passed to transport_from_environment, so each case supplies its own
 * small environment and the process environment is left alone.
 */
#include "platform/services/updater/transport_environment.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace platform::services::updater;

TEST(TransportEnvironment, PicksProxyAndTrustAsCurlWould) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    const char* scheme;
    const char* proxy;
    const char* no_proxy;
  };
  // The scheme's own variable comes before ALL_PROXY, and a lower-case name before its upper-case
  // twin. An empty value does not block the next candidate: with https_proxy empty and HTTPS_PROXY
  // set, the latter is used. A setting that was not found is expected as an empty string.
  const Case cases[] = {
      {"nothing set", {}, "https", "", ""},
      {"HTTPS_PROXY", {{"HTTPS_PROXY", "http://p:1"}}, "https", "http://p:1", ""},
      {"lower case wins",
       {{"HTTPS_PROXY", "http://upper:1"}, {"https_proxy", "http://lower:1"}},
       "https",
       "http://lower:1",
       ""},
      {"HTTP_PROXY is not for https",
       {{"HTTP_PROXY", "http://p:1"}, {"http_proxy", "http://p:2"}},
       "https",
       "",
       ""},
      {"HTTP_PROXY for http", {{"HTTP_PROXY", "http://p:1"}}, "http", "http://p:1", ""},
      {"ALL_PROXY as fallback", {{"ALL_PROXY", "socks5://p:1"}}, "https", "socks5://p:1", ""},
      {"scheme variable over ALL_PROXY",
       {{"ALL_PROXY", "socks5://a:1"}, {"HTTPS_PROXY", "http://s:1"}},
       "https",
       "http://s:1",
       ""},
      {"empty counts as unset",
       {{"https_proxy", ""}, {"HTTPS_PROXY", "http://p:1"}},
       "https",
       "http://p:1",
       ""},
      {"NO_PROXY",
       {{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", "127.0.0.1,.local"}},
       "https",
       "http://p:1",
       "127.0.0.1,.local"},
      {"no_proxy wins", {{"NO_PROXY", "a"}, {"no_proxy", "b"}}, "https", "", "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto env = [&](const char* name) -> std::optional<std::string> {
      auto it = c.env.find(name);
      // Missing and empty stay distinct here, so the "empty counts as unset" case really hands
      // over an empty string.
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    };
    auto s = transport_from_environment(c.scheme, env);
    EXPECT_EQ(s.proxy, c.proxy);
    EXPECT_EQ(s.no_proxy, c.no_proxy);
  }
  auto trust = transport_from_environment("https", [](const char* name) -> std::optional<std::string> {
    // Copied into a string because == on two char pointers would compare addresses, not text.
    std::string n = name;
    if (n == "SSL_CERT_FILE") return "/tmp/ca.pem";
    if (n == "SSL_CERT_DIR") return "/tmp/certs";
    return std::nullopt;
  });
  EXPECT_EQ(trust.ca_file, "/tmp/ca.pem");
  EXPECT_EQ(trust.ca_dir, "/tmp/certs");
}

}  // namespace
