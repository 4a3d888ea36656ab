/*
 * Tests how a JSON update manifest is read for one platform, how malformed manifests are refused,
 * and which date-times count as RFC 3339. Most cases start from good_manifest, change one thing,
 * and pass the dumped text to parse_release_manifest with an explicit target, so the outcome does
 * not depend on the machine running the test. The refusal table compares part of each message and
 * also requires the message to fit on one line.
 */
#include "platform/services/updater/release_manifest.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <functional>
#include <nlohmann/json.hpp>

namespace {

using namespace platform::services::updater;
using nlohmann::json;

// The brace nesting matters: nlohmann::json turns a list of pairs that begin with a string into an
// object, and other lists into an array. The two platform entries differ in both address and
// signature, so reading the wrong one is noticed.
json good_manifest() {
  return {
      {"version", "0.9.2"},
      {"notes", "Fixes"},
      {"pub_date", "2025-01-31T12:00:00.25+01:00"},
      {"platforms",
       {{"linux-x86_64", {{"url", "https://dl.example/x86_64.AppImage"}, {"signature", "c2ln"}}},
        {"linux-aarch64", {{"url", "https://dl.example/aarch64.AppImage"}, {"signature", "YXJt"}}}}},
  };
}

TEST(ReleaseManifest, ReadsTheEntryOfTheTarget) {
  auto r = parse_release_manifest(good_manifest().dump(), "linux-aarch64");
  ASSERT_TRUE(r) << r.message();
  EXPECT_EQ(r->version_text, "0.9.2");
  EXPECT_EQ(r->version.to_string(), "0.9.2");
  EXPECT_EQ(r->notes, "Fixes");
  EXPECT_EQ(r->pub_date, "2025-01-31T12:00:00.25+01:00");
  EXPECT_EQ(r->url, "https://dl.example/aarch64.AppImage");
  EXPECT_EQ(r->signature, "YXJt");

  // Holds just the version and one platform entry, to show that notes and pub_date may be missing.
  json minimal = {{"version", "1.0.0"},
                  {"platforms", {{"linux-x86_64", good_manifest()["platforms"]["linux-x86_64"]}}}};
  minimal["unknown"] = 1;  // ignored
  auto m = parse_release_manifest(minimal.dump(), "linux-x86_64");
  ASSERT_TRUE(m) << m.message();
  // A missing field is reported as absent, not as an empty string.
  EXPECT_FALSE(m->notes);
  EXPECT_FALSE(m->pub_date);
}

TEST(ReleaseManifest, DefaultTargetIsTheMachine) {
  utsname u{};
  ASSERT_EQ(uname(&u), 0);
  std::string machine = u.machine;
  // On other machines the test passes without comparing anything, because no expected name is
  // given for them.
  if (machine == "x86_64" || machine == "aarch64") {
    EXPECT_EQ(default_target(), "linux-" + machine);
  }
}

TEST(ReleaseManifest, RefusesMalformedManifests) {
  // Each call edits a new copy of the good manifest, so one case cannot affect another and each
  // text has a single fault.
  auto edit = [](const std::function<void(json&)>& change) {
    json j = good_manifest();
    change(j);
    return j.dump();
  };
  struct Case {
    const char* name;
    std::string text;
    const char* error;
  };
  // The first cases are raw text because a json object cannot express them: it would keep one
  // value for a repeated key. The nesting case opens 200 brackets against a limit of 128. Erasing
  // linux-x86_64 leaves linux-aarch64 in place, which shows that the reader does not fall back to
  // another platform's entry. In the line-break case dump() writes the break as JSON escapes, so
  // the text parses and the URL check has to find it.
  const Case cases[] = {
      {"not JSON", "<html>", "the update manifest is not JSON: "},
      {"empty", "", "the update manifest is not JSON: "},
      {"trailing garbage", good_manifest().dump() + "x", "is not JSON"},
      {"a key twice", R"({"version":"0.9.2","version":"9.9.9"})", "is not JSON: duplicate field `version`"},
      {"nested too deep", R"({"notes":)" + std::string(200, '[') + std::string(200, ']') + "}",
       "is not JSON: nested deeper than 128 levels"},
      {"not an object", "[1,2]", "is not a JSON object"},
      {"no version", edit([](json& j) { j.erase("version"); }), "has no \"version\""},
      {"version a number", edit([](json& j) { j["version"] = 92; }), "\"version\" that is not a string"},
      {"version not semver", edit([](json& j) { j["version"] = "v0.9.2"; }),
       "has an invalid \"version\": \"v0.9.2\" is not a semantic version"},
      {"notes not a string", edit([](json& j) { j["notes"] = json::array(); }),
       "\"notes\" that is not a string"},
      {"pub_date not a string", edit([](json& j) { j["pub_date"] = 2025; }),
       "\"pub_date\" that is not a string"},
      {"pub_date not RFC 3339", edit([](json& j) { j["pub_date"] = "31/01/2025"; }),
       "\"pub_date\" \"31/01/2025\" that is not an RFC 3339 date-time"},
      {"no platforms", edit([](json& j) { j.erase("platforms"); }), "has no \"platforms\""},
      {"platforms a list", edit([](json& j) { j["platforms"] = json::array(); }),
       "\"platforms\" that is not an object"},
      {"no entry for this platform", edit([](json& j) { j["platforms"].erase("linux-x86_64"); }),
       "has no entry for the platform \"linux-x86_64\""},
      {"entry not an object", edit([](json& j) { j["platforms"]["linux-x86_64"] = "https://x"; }),
       "platform entry \"linux-x86_64\" that is not an object"},
      {"no url", edit([](json& j) { j["platforms"]["linux-x86_64"].erase("url"); }), "has no \"url\" string"},
      {"url not a string", edit([](json& j) { j["platforms"]["linux-x86_64"]["url"] = 1; }),
       "no \"url\" string"},
      {"url plain http", edit([](json& j) { j["platforms"]["linux-x86_64"]["url"] = "http://dl.example/a"; }),
       "download URL \"http://dl.example/a\" is not an https URL"},
      {"url upper-case HTTP",
       edit([](json& j) { j["platforms"]["linux-x86_64"]["url"] = "HTTP://dl.example/a"; }),
       "is not an https URL"},
      {"url file", edit([](json& j) { j["platforms"]["linux-x86_64"]["url"] = "file:///etc/passwd"; }),
       "is not an https URL"},
      {"url relative", edit([](json& j) { j["platforms"]["linux-x86_64"]["url"] = "/pkg"; }),
       "is not an absolute URL"},
      {"url with a line break",
       edit([](json& j) { j["platforms"]["linux-x86_64"]["url"] = "https://dl.example/a\r\nX: y"; }),
       "holds a blank or control character"},
      {"url without host", edit([](json& j) { j["platforms"]["linux-x86_64"]["url"] = "https://:443/a"; }),
       "is not an absolute URL"},
      {"no signature", edit([](json& j) { j["platforms"]["linux-x86_64"].erase("signature"); }),
       "has no \"signature\" string"},
      {"empty signature", edit([](json& j) { j["platforms"]["linux-x86_64"]["signature"] = ""; }),
       "has an empty \"signature\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The target is fixed to the entry that the edits above change.
    auto r = parse_release_manifest(c.text, "linux-x86_64");
    ASSERT_FALSE(r);
    EXPECT_NE(r.message().find(c.error), std::string::npos) << r.message();
    // Must hold even for the case whose URL contains a line break.
    EXPECT_EQ(r.message().find('\n'), std::string::npos) << r.message();
  }
}

TEST(ReleaseManifest, Rfc3339DateTimes) {
  // Covers lower-case 't' and 'z', a leap day (2024 is a leap year), second 60 as used for leap
  // seconds, an offset of 14 hours and a nine-digit fraction.
  for (const char* good : {"2025-01-31T12:00:00Z", "2025-01-31t12:00:00z", "2024-02-29T23:59:60+14:00",
                           "2025-12-31T00:00:00.123456789-08:30"}) {
    EXPECT_TRUE(is_rfc3339_date_time(good)) << good;
  }
  // Days are checked against the month and year: 29 February fails in 2025 although it passes
  // above in 2024, and April has no day 31. Second 60 is allowed but 61 is not. The other entries
  // break the form: no offset, a blank for the 'T', a dot without digits, an offset without its
  // colon, text after the 'Z', or a one-digit month.
  for (const char* bad :
       {"", "2025-01-31", "2025-01-31T12:00:00", "2025-01-31 12:00:00Z", "2025-13-01T00:00:00Z",
        "2025-02-29T00:00:00Z", "2025-04-31T00:00:00Z", "2025-01-31T24:00:00Z", "2025-01-31T12:60:00Z",
        "2025-01-31T12:00:61Z", "2025-01-31T12:00:00.Z", "2025-01-31T12:00:00+0100",
        "2025-01-31T12:00:00+24:00", "2025-01-31T12:00:00Zx", "2025-1-31T12:00:00Z"}) {
    EXPECT_FALSE(is_rfc3339_date_time(bad)) << bad;
  }
}

}  // namespace
