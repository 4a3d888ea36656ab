// Runs the parser against the Web Platform Tests' URL data, building the
// getters of the JavaScript URL object from the C++ API.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/url/url.h"

namespace {

using nlohmann::json;
namespace url = platform::url;

json load(const std::string& name) {
  std::ifstream in(std::string(DAZO_TEST_DATA_DIR) + "/wpt/" + name);
  // Does not end the test; parsing the stream of a missing file then throws, which gtest reports
  // as a failure of the running test.
  EXPECT_TRUE(in.good()) << name;
  return json::parse(in);
}

std::string host_getter(const url::Url& u) {
  if (!u.host()) return "";
  std::string out = *u.host();
  // port() is empty for the scheme's default port, so an https URL on port 443 gives the bare
  // host.
  if (u.port()) out += ":" + std::to_string(*u.port());
  return out;
}

std::map<std::string, std::string> getters(const url::Url& u) {
  auto q = u.query();
  auto f = u.fragment();
  // Keys are the field names of the test data. An empty query or fragment reads as an empty
  // string, without its ? or #, although href may still hold that sign.
  return {
      {"href", u.href()},
      {"protocol", std::string(u.scheme()) + ":"},
      {"username", std::string(u.username())},
      {"password", std::string(u.password())},
      {"host", host_getter(u)},
      {"hostname", u.host().value_or("")},
      {"port", u.port() ? std::to_string(*u.port()) : ""},
      {"pathname", u.path()},
      {"search", q && !q->empty() ? "?" + *q : ""},
      {"hash", f && !f->empty() ? "#" + *f : ""},
      {"origin", u.origin().ascii_serialization()},
  };
}

// Inputs whose expected domain needs the UTS #46 mapping table of Unicode
// 15.1; ICU 72, which the web engine also resolves hosts with, carries the
// Unicode 15.0 table. Each comes back once ICU's data is 15.1 or newer.
const std::string kNewerMapping = "UTS #46 mapping newer than ICU 72's Unicode 15.0 table";
// Keyed by the exact input text; both data-driven tests skip an input found here, and the value
// only records the reason.
const std::map<std::string, std::string> kIdnaDataGaps = {
    {"look\u180Eout.net", kNewerMapping + ": U+180E is ignored, ICU 72 refuses it"},
    {"look\u206Bout.net", kNewerMapping + ": U+206B is ignored, ICU 72 refuses it"},
    {"\u04C0.com", kNewerMapping + ": U+04C0 maps to U+04CF, ICU 72 refuses it"},
    {"\u2183.com", kNewerMapping + ": U+2183 maps to U+2184, ICU 72 refuses it"},
    {"\U0002F868.com", kNewerMapping + ": U+2F868 maps to U+36FC, ICU 72 refuses it"},
    {"\u1E9E.com", kNewerMapping + ": U+1E9E maps to U+00DF, ICU 72 gives \"ss\""},
    {"\u1E9E.foo.com", kNewerMapping + ": U+1E9E maps to U+00DF, ICU 72 gives \"ss\""},
};

// One row; a failed assertion ends only this row.
void check_url_case(const json& c) {
  const std::string input = c["input"].get<std::string>();
  const bool has_base = c.contains("base") && !c["base"].is_null();
  const std::string base_text = has_base ? c["base"].get<std::string>() : "";
  SCOPED_TRACE("input: " + input + (has_base ? "  base: " + base_text : ""));

  // Declared outside the if because parse() below takes a pointer to the value inside it.
  std::optional<platform::Result<url::Url>> base;
  if (has_base) {
    base.emplace(url::parse(base_text));
    ASSERT_TRUE(base->ok()) << base->message();
  }
  auto parsed = url::parse(input, base ? &base->value() : nullptr);
  if (c.value("failure", false)) {
    // The streamed part runs only if the expectation fails, that is when parsed holds a URL; on a
    // refused input there would be none to read.
    EXPECT_FALSE(parsed.ok()) << "parsed as " << parsed->href();
    return;
  }
  ASSERT_TRUE(parsed.ok()) << parsed.message();
  for (const auto& [key, value] : getters(*parsed)) {
    // A row may leave fields out; only those it carries are compared.
    if (c.contains(key)) {
      EXPECT_EQ(value, c[key].get<std::string>()) << key;
    }
  }
  // The serialization parses back to itself.
  auto again = url::parse(parsed->href());
  ASSERT_TRUE(again.ok()) << again.message();
  EXPECT_EQ(again->href(), parsed->href());
}

// The domain is put into an https URL with a fixed path. A null output means the parse must fail;
// otherwise the host must equal the output and the path must come through unchanged, which shows
// that no part of the domain was taken for path.
void check_to_ascii_case(const json& c) {
  const std::string input = c["input"].get<std::string>();
  SCOPED_TRACE("input: " + input);
  auto parsed = url::parse("https://" + input + "/x");
  if (c["output"].is_null()) {
    EXPECT_FALSE(parsed.ok()) << "parsed as " << parsed->href();
    return;
  }
  ASSERT_TRUE(parsed.ok()) << parsed.message();
  EXPECT_EQ(parsed->host().value_or(""), c["output"].get<std::string>());
  EXPECT_EQ(parsed->path(), "/x");
}

TEST(WptUrl, EveryUrlTestDataCase) {
  json cases = load("urltestdata.json");
  ASSERT_TRUE(cases.is_array());
  for (const auto& c : cases) {
    if (!c.is_object()) continue;  // comment lines
    // Looks up the input field, so it must follow the object check above.
    if (kIdnaDataGaps.count(c["input"].get<std::string>())) continue;
    check_url_case(c);
  }
}

TEST(WptUrl, EveryToAsciiCase) {
  json cases = load("toascii.json");
  ASSERT_TRUE(cases.is_array());
  for (const auto& c : cases) {
    if (!c.is_object()) continue;
    if (kIdnaDataGaps.count(c["input"].get<std::string>())) continue;
    check_to_ascii_case(c);
  }
}

}  // namespace
