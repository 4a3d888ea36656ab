#include "platform/acl/label_pattern.h"

#include <utility>

namespace platform::acl {

LabelPattern::LabelPattern(std::string pattern)
    : pattern_(std::move(pattern)), has_star_(pattern_.find('*') != std::string::npos) {}

bool LabelPattern::matches(std::string_view label) const {
  if (!has_star_) return label == pattern_;
  // Greedy match that backs up to the last star: linear in practice, and never
  // worse than pattern length × label length.
  std::string_view p = pattern_;
  size_t pi = 0, li = 0;
  size_t star = std::string_view::npos, resume = 0;
  while (li < label.size()) {
    if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      resume = li;
    } else if (pi < p.size() && p[pi] == label[li]) {
      ++pi;
      ++li;
    } else if (star != std::string_view::npos) {
      pi = star + 1;
      li = ++resume;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

}  // namespace platform::acl
