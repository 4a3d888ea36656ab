// check() and download() against a local https feed with a throwaway
// certificate and throwaway minisign keys.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/services/updater/base64.h"
#include "platform/services/updater/release_manifest.h"
#include "platform/services/updater/updater.h"
#include "tests/support/updater/test_support.h"

namespace {

using namespace platform::services::updater;
using namespace updater_test;
using nlohmann::json;

// Updater takes the public key and the signature as Base64 of the whole minisign text, although
// that text already contains Base64 lines.
std::string b64(const std::string& text) { return base64_encode(bytes_of(text)); }

// Finds a loopback port on which nothing listens. The port in the zeroed address is 0, so bind
// lets the system pick a free one; getsockname reads it back, and close gives it up. Connecting to
// it is then expected to fail.
int closed_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// One server, one set of keys and one served directory are shared by the suite, while environment
// changes belong to a single test. Manifests and log entries written by one test therefore stay
// visible to later ones.
class UpdaterNetwork : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    cert_ = make_certificate(dir_->path(), "feed");
    stranger_cert_ = make_certificate(dir_->path(), "stranger");
    ours_ = make_minisign_keys(dir_->path(), "ours");
    theirs_ = make_minisign_keys(dir_->path(), "theirs");
    root_ = dir_->file("root");
    std::filesystem::create_directory(root_);
    package_ = "new program\n" + std::string(300000, '\x7f');
    write_file(root_ + "/app.AppImage", package_);
    signature_ = b64(minisign_sign(ours_, root_ + "/app.AppImage"));
    // The same package signed with the other key, from a file outside the served directory.
    write_file(dir_->file("theirs.AppImage"), package_);
    theirs_signature_ = b64(minisign_sign(theirs_, dir_->file("theirs.AppImage")));
    // One byte longer than the package that signature_ covers, so pairing the two must fail
    // verification.
    write_file(root_ + "/tampered.AppImage", package_ + "!");
    server_ = new FeedServer(cert_, root_, dir_->file("requests.log"));
  }
  static void TearDownTestSuite() {
    // The server goes first because the files it serves and its request log are inside dir_.
    delete server_;
    delete dir_;
  }

  void SetUp() override {
    // Proxy or certificate settings of the developer's machine would otherwise change where
    // requests go and what is trusted.
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY",
                             "SSL_CERT_DIR", "APPIMAGE"}) {
      env_.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
    }
    // Makes the server's self-made certificate trusted. A test that needs other trust overrides
    // this in a block of its own.
    env_.push_back(std::make_unique<ScopedEnv>("SSL_CERT_FILE", cert_.cert_path));
  }

  // The default key is evaluated at each call, so it sees the value set by SetUpTestSuite. A
  // configuration that create() refuses throws, which GoogleTest reports as a failure of the
  // calling test.
  static Updater make_updater(const std::string& endpoint,
                              const std::string& pubkey_file = ours_.public_key_text) {
    UpdaterConfig config;
    config.endpoints = {endpoint};
    config.pubkey = b64(pubkey_file);
    // The version that manifests are compared with throughout these tests.
    config.current_version = "0.9.1";
    config.user_agent = "test-agent/1";
    config.headers = {{"X-Test", "yes"}};
    auto u = Updater::create(std::move(config));
    if (!u) throw std::runtime_error(u.message());
    return std::move(u).value();
  }

  // Writes a manifest into the served directory and returns its https address.
  static std::string serve_manifest(const std::string& name, const std::string& version) {
    // The entry is filed under default_target(), so check() finds it on whichever machine runs the
    // test. The package address and signature stay the same whatever version is announced.
    json manifest = {{"version", version},
                     {"notes", "notes of " + version},
                     {"pub_date", "2025-02-01T08:00:00Z"},
                     {"platforms",
                      {{std::string(default_target()),
                        {{"url", server_->https_url("/app.AppImage")}, {"signature", signature_}}}}}};
    write_file(root_ + "/" + name, manifest.dump());
    return server_->https_url("/" + name);
  }

  // Builds an Update by hand, without check(), so that download() can be given addresses and
  // signatures that no served manifest contains.
  static Update update_for(const std::string& url, const std::string& signature = signature_) {
    Update u;
    u.version = "0.9.2";
    u.current_version = "0.9.1";
    u.download_url = url;
    u.signature = signature;
    u.headers = {{"X-Test", "yes"}};
    return u;
  }

  // The headers of the last logged request for `path`.
  static json last_request(const std::string& path) {
    // Later matches replace earlier ones. If nothing matches, the result stays null; indexing it
    // gives null again, so the caller's comparison fails instead of throwing.
    json found;
    for (const auto& line : server_->log_lines()) {
      json entry = json::parse(line);
      // The path is compared with its query string, so a test can mark its own request by adding
      // one.
      if (entry["path"] == path) found = entry;
    }
    return found;
  }

  static bool any_plain_http_request() {
    // The log belongs to the suite's one server, so a plain request made by an earlier test counts
    // as well.
    for (const auto& line : server_->log_lines()) {
      if (json::parse(line)["scheme"] == "http") return true;
    }
    return false;
  }

  // Not static: the overrides end when the test's fixture object is destroyed.
  std::vector<std::unique_ptr<ScopedEnv>> env_;
  static inline TempDir* dir_;
  static inline TestCertificate cert_, stranger_cert_;
  static inline MinisignKeys ours_, theirs_;
  static inline std::string root_, package_, signature_, theirs_signature_;
  static inline FeedServer* server_;
};

TEST_F(UpdaterNetwork, OffersOnlyAStrictlyHigherVersion) {
  // The running version is 0.9.1. A pre-release ranks below its release, so 0.9.1-rc.10 is not
  // offered, yet 0.9.2-beta.1 is. Numbers are compared as numbers, which puts 0.10.0 above 0.9.1.
  // Build metadata counts as higher here: 0.9.1+b2 is offered.
  const std::pair<const char*, bool> cases[] = {
      {"0.9.1", false}, {"0.9.0", false},       {"0.8.9", false},       {"0.9.1-beta.1", false},
      {"0.9.2", true},  {"1.0.0", true},        {"0.9.2-beta.1", true}, {"0.9.1+b2", true},
      {"0.10.0", true}, {"0.9.1-rc.10", false},
  };
  int n = 0;
  for (const auto& [version, offered] : cases) {
    SCOPED_TRACE(version);
    // The counter gives each version a manifest file of its own, feed-0.json, feed-1.json and so
    // on.
    auto result = make_updater(serve_manifest("feed-" + std::to_string(n++) + ".json", version)).check();
    ASSERT_TRUE(result) << result.message();
    // The outer result says whether the check worked, the inner optional whether there is an
    // update. Having nothing to offer is a success with an empty optional.
    EXPECT_EQ(result->has_value(), offered);
    if (*result) {
      EXPECT_EQ((*result)->version, version);
    }
  }
}

TEST_F(UpdaterNetwork, CheckFillsTheUpdateAndSendsTheConfiguredHeaders) {
  auto result = make_updater(serve_manifest("latest.json", "0.9.2")).check();
  ASSERT_TRUE(result) << result.message();
  ASSERT_TRUE(*result);
  const Update& u = **result;
  EXPECT_EQ(u.version, "0.9.2");
  EXPECT_EQ(u.current_version, "0.9.1");
  EXPECT_EQ(u.download_url, server_->https_url("/app.AppImage"));
  EXPECT_EQ(u.signature, signature_);
  EXPECT_EQ(u.notes, "notes of 0.9.2");
  EXPECT_EQ(u.pub_date, "2025-02-01T08:00:00Z");
  // The configured headers travel with the update, because download() sends the headers it finds
  // there.
  EXPECT_EQ(u.headers, (std::vector<std::pair<std::string, std::string>>{{"X-Test", "yes"}}));

  json request = last_request("/latest.json");
  // The log holds header names in lower case, so "X-Test" is looked up as "x-test".
  EXPECT_EQ(request["headers"]["user-agent"], "test-agent/1");
  EXPECT_EQ(request["headers"]["x-test"], "yes");
}

TEST_F(UpdaterNetwork, CheckFailsWithAClearText) {
  write_file(root_ + "/broken.json", "{\"version\": ");
  struct Case {
    const char* name;
    std::string endpoint;
    const char* error;
  };
  // The addresses are only put together here; no request is made until the loop. The localhost
  // case reaches the same server and a certificate that is trusted, so the host name is all that
  // is wrong with it.
  const Case cases[] = {
      {"feed answers 404", server_->https_url("/status/404"),
       "Update feed request failed with status: 404 Not Found"},
      {"bad manifest", server_->https_url("/broken.json"), "the update manifest is not JSON"},
      {"plain http feed", server_->http_url("/latest.json"), "is not an https URL"},
      {"redirect to plain http", server_->https_url("/redirect?to=" + server_->http_url("/latest.json")),
       "Protocol \"http\""},
      {"host name does not match the certificate",
       "https://localhost:" + std::to_string(server_->https_port()) + "/latest.json", "failed"},
      {"nothing listening", "https://127.0.0.1:" + std::to_string(closed_port()) + "/latest.json", "failed"},
  };
  // With a good manifest in place, the plain http, redirect and host name cases cannot fail merely
  // because the file is missing.
  serve_manifest("latest.json", "0.9.2");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = make_updater(c.endpoint).check();
    ASSERT_FALSE(result);
    EXPECT_NE(result.message().find(c.error), std::string::npos) << result.message();
  }
  // The messages alone would not prove that nothing was sent in the clear; the server's log does.
  EXPECT_FALSE(any_plain_http_request());

  UpdaterConfig bad_version;
  bad_version.endpoints = {server_->https_url("/latest.json")};
  // Two numbers are not a full semantic version. create() accepts the configuration, and the error
  // appears only in check().
  bad_version.current_version = "0.9";
  auto u = Updater::create(bad_version);
  ASSERT_TRUE(u);
  auto result = u->check();
  ASSERT_FALSE(result);
  EXPECT_NE(result.message().find("the running version is not usable"), std::string::npos);
}

TEST_F(UpdaterNetwork, TrustsOnlyTheCertificatesOfTheEnvironment) {
  std::string endpoint = serve_manifest("latest.json", "0.9.2");
  {
    // Replaces the fixture's certificate for this block. The updater is both created and used
    // inside it.
    ScopedEnv other("SSL_CERT_FILE", stranger_cert_.cert_path);
    auto result = make_updater(endpoint).check();
    ASSERT_FALSE(result);
    EXPECT_NE(result.message().find("certificate"), std::string::npos) << result.message();
  }
  {
    // A directory of hashed certificates serves as well.
    std::string certs = dir_->file("certs");
    std::filesystem::create_directory(certs);
    std::filesystem::copy_file(cert_.cert_path, certs + "/feed.pem");
    // OpenSSL looks certificates up in a directory by names made from a hash of the subject, so
    // the copied file is not found until rehash has added such a name.
    auto rehash = run({"openssl", "rehash", certs});
    ASSERT_EQ(rehash.exit_code, 0);
    // With no certificate file set, a successful check can only come from the directory.
    ScopedEnv no_file("SSL_CERT_FILE", std::nullopt);
    ScopedEnv by_dir("SSL_CERT_DIR", certs);
    auto result = make_updater(endpoint).check();
    EXPECT_TRUE(result) << result.message();
  }
}

TEST_F(UpdaterNetwork, DownloadsAndVerifiesThePackage) {
  auto check = make_updater(serve_manifest("latest.json", "0.9.2")).check();
  // The message is read only if the check itself failed; a successful check without an update gets
  // its own text.
  ASSERT_TRUE(check && *check) << (check ? "nothing offered" : check.message());
  // A different Updater object does the download, so nothing may depend on state left behind by
  // check().
  auto bytes = make_updater(server_->https_url("/latest.json")).download(**check);
  ASSERT_TRUE(bytes) << bytes.message();
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), package_);

  json request = last_request("/app.AppImage");
  EXPECT_EQ(request["headers"]["accept"], "application/octet-stream");
  EXPECT_EQ(request["headers"]["user-agent"], "test-agent/1");
  EXPECT_EQ(request["headers"]["x-test"], "yes");

  // An Accept header of the update's own is sent as it is, and alone.
  Update own_accept = update_for(server_->https_url("/app.AppImage?accept"));
  // The upper-case name makes sure that the default Accept header is recognised as already given,
  // whatever the letter case.
  own_accept.headers.emplace_back("ACCEPT", "application/x-appimage");
  ASSERT_TRUE(make_updater(server_->https_url("/latest.json")).download(own_accept));
  EXPECT_EQ(last_request("/app.AppImage?accept")["headers"]["accept"], "application/x-appimage");

  // Redirects between https addresses are followed.
  auto redirected =
      make_updater(server_->https_url("/latest.json"))
          .download(update_for(server_->https_url("/redirect?to=" + server_->https_url("/app.AppImage"))));
  ASSERT_TRUE(redirected) << redirected.message();
  // The size shows that the package arrived, not the body of the redirect answer.
  EXPECT_EQ(redirected->size(), package_.size());
}

TEST_F(UpdaterNetwork, DownloadFailuresKeepTheirTexts) {
  struct Case {
    const char* name;
    Update update;
    std::string pubkey_file;
    const char* error;
    bool exact;
  };
  // The status texts are compared in full, backquotes included; for the others a telling part is
  // enough. The package and its signature are good in the last case, where only the configured key
  // differs, while the case with theirs_signature_ is the reverse.
  const Case cases[] = {
      {"404", update_for(server_->https_url("/status/404")), ours_.public_key_text,
       "`Download request failed with status: 404 Not Found`", true},
      {"503", update_for(server_->https_url("/status/503")), ours_.public_key_text,
       "`Download request failed with status: 503 Service Unavailable`", true},
      {"plain http", update_for(server_->http_url("/app.AppImage")), ours_.public_key_text,
       "is not an https URL", false},
      {"redirect to plain http",
       update_for(server_->https_url("/redirect?to=" + server_->http_url("/app.AppImage"))),
       ours_.public_key_text, "Protocol \"http\"", false},
      {"tampered package", update_for(server_->https_url("/tampered.AppImage")), ours_.public_key_text,
       "the data does not match its signature", false},
      {"another key's signature", update_for(server_->https_url("/app.AppImage"), theirs_signature_),
       ours_.public_key_text, "not with the configured key", false},
      {"signature not Base64", update_for(server_->https_url("/app.AppImage"), "not base64!"),
       ours_.public_key_text, "the update's signature is not valid Base64", false},
      {"signature not minisign", update_for(server_->https_url("/app.AppImage"), b64("hello\n")),
       ours_.public_key_text, "not a minisign signature file", false},
      {"configured key of another pair", update_for(server_->https_url("/app.AppImage")),
       theirs_.public_key_text, "not with the configured key", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // This test writes no manifest, so the feed address only completes the configuration;
    // download() works from the Update and the configured key.
    auto bytes = make_updater(server_->https_url("/latest.json"), c.pubkey_file).download(c.update);
    ASSERT_FALSE(bytes);
    if (c.exact) {
      EXPECT_EQ(bytes.message(), c.error);
    } else {
      EXPECT_NE(bytes.message().find(c.error), std::string::npos) << bytes.message();
    }
  }
  EXPECT_FALSE(any_plain_http_request());
}

TEST_F(UpdaterNetwork, GoesThroughTheProxyOfTheEnvironment) {
  std::string endpoint = serve_manifest("latest.json", "0.9.2");
  // The feed itself is up, so a failure here shows that the request was sent to the proxy.
  ScopedEnv proxy("HTTPS_PROXY", "http://127.0.0.1:" + std::to_string(closed_port()));
  auto through_dead_proxy = make_updater(endpoint).check();
  ASSERT_FALSE(through_dead_proxy);
  EXPECT_NE(through_dead_proxy.message().find("failed"), std::string::npos);
  {
    // Feed and proxy setting are unchanged, so success now confirms that the dead proxy caused the
    // failure above and that NO_PROXY is honoured for this host.
    ScopedEnv bypass("NO_PROXY", "127.0.0.1");
    auto direct = make_updater(endpoint).check();
    EXPECT_TRUE(direct) << direct.message();
  }
}

}  // namespace
