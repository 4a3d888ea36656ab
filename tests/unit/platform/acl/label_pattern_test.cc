#include "platform/acl/label_pattern.h"

#include <gtest/gtest.h>

namespace platform::acl {
namespace {

TEST(LabelPattern, Matches) {
  struct Case {
    const char* pattern;
    const char* label;
    bool matches;
  };
  const Case cases[] = {
      {"main", "main", true},   {"main", "main2", false}, {"main", "xmain", false},
      {"main", "Main", false},  {"main", "", false},      {"os-*", "os-3", true},
      {"os-*", "os-12", true},  {"os-*", "os-", true},    {"os-*", "os", false},
      {"os-*", "xos-3", false}, {"os-*", "main", false},  {"*", "", true},
      {"*", "any label", true}, {"a*b*c", "abc", true},   {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXbY", false}, {"a*b", "ab-b-b", true},  {"a*b", "ab-b-c", false},
      {"a*a", "a", false},      {"**", "x", true},        {"*-panel", "os-1-panel", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.label);
    EXPECT_EQ(LabelPattern(c.pattern).matches(c.label), c.matches);
  }
}

}  // namespace
}  // namespace platform::acl
