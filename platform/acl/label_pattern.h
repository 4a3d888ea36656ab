#pragma once

#include <string>
#include <string_view>

namespace platform::acl {

// A window or web-view label pattern: '*' stands for any run of characters
// (the empty one included); every other character stands for itself.
class LabelPattern {
 public:
  explicit LabelPattern(std::string pattern);

  bool matches(std::string_view label) const;
  const std::string& text() const { return pattern_; }

 private:
  std::string pattern_;
  bool has_star_;
};

}  // namespace platform::acl
