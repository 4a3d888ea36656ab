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
  EXPECT_TRUE(in.good()) << name;
  return json::parse(in);
}

std::string host_getter(const url::Url& u) {
  if (!u.host()) return "";
  std::string out = *u.host();
  if (u.port()) out += ":" + std::to_string(*u.port());
  return out;
}

std::map<std::string, std::string> getters(const url::Url& u) {
  auto q = u.query();
  auto f = u.fragment();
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

// Inputs whose expected domain needs IDNA data that libidn2 2.3 does not have.
// libidn2 applies IDNA2008's code point validity on top of the UTS #46
// mapping, so symbols that UTS #46 accepts are refused, and its mapping table
// is older than the one these cases were written against.
const std::string kIdna2008Symbol = "symbol valid in UTS #46, DISALLOWED by IDNA2008 in libidn2";
const std::string kOldMapping = "UTS #46 mapping newer than libidn2's table";
const std::map<std::string, std::string> kIdnaDataGaps = {
    {"ftp://%e2%98%83", kIdna2008Symbol + " (U+2603)"},
    {"https://%e2%98%83", kIdna2008Symbol + " (U+2603)"},
    {"a\u2020--", kIdna2008Symbol + " (U+2020)"},
    {"-\u2020", kIdna2008Symbol + " (U+2020)"},
    {"x01234567890123456789012345678901234567890123456789012345678901\u2020", kIdna2008Symbol + " (U+2020)"},
    {"www.lookout\u2027net", kIdna2008Symbol + " (U+2027)"},
    {"\u2665.net", kIdna2008Symbol + " (U+2665)"},
    {"look\u180Eout.net", kOldMapping + ": U+180E is ignored, libidn2 refuses it"},
    {"look\u206Bout.net", kOldMapping + ": U+206B is ignored, libidn2 refuses it"},
    {"\u04C0.com", kOldMapping + ": U+04C0 maps to U+04CF, libidn2 refuses it"},
    {"\u2183.com", kOldMapping + ": U+2183 maps to U+2184, libidn2 refuses it"},
    {"\U0002F868.com", kOldMapping + ": U+2F868 maps to U+36FC, libidn2 refuses it"},
    {"\u1E9E.com", kOldMapping + ": U+1E9E maps to U+00DF, libidn2 gives \"ss\""},
    {"\u1E9E.foo.com", kOldMapping + ": U+1E9E maps to U+00DF, libidn2 gives \"ss\""},
};

// One row; a failed assertion ends only this row.
void check_url_case(const json& c) {
  const std::string input = c["input"].get<std::string>();
  const bool has_base = c.contains("base") && !c["base"].is_null();
  const std::string base_text = has_base ? c["base"].get<std::string>() : "";
  SCOPED_TRACE("input: " + input + (has_base ? "  base: " + base_text : ""));

  std::optional<platform::Result<url::Url>> base;
  if (has_base) {
    base.emplace(url::parse(base_text));
    ASSERT_TRUE(base->ok()) << base->message();
  }
  auto parsed = url::parse(input, base ? &base->value() : nullptr);
  if (c.value("failure", false)) {
    EXPECT_FALSE(parsed.ok()) << "parsed as " << parsed->href();
    return;
  }
  ASSERT_TRUE(parsed.ok()) << parsed.message();
  for (const auto& [key, value] : getters(*parsed)) {
    if (c.contains(key)) {
      EXPECT_EQ(value, c[key].get<std::string>()) << key;
    }
  }
  // The serialization parses back to itself.
  auto again = url::parse(parsed->href());
  ASSERT_TRUE(again.ok()) << again.message();
  EXPECT_EQ(again->href(), parsed->href());
}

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
