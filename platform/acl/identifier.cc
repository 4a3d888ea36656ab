#include "platform/acl/identifier.h"

#include <vector>

namespace platform::acl {
namespace {

bool is_name_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

std::vector<std::string_view> split_colons(std::string_view s) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t colon = s.find(':', start);
    if (colon == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, colon - start));
    start = colon + 1;
  }
}

std::string dashed(std::string_view prefix, std::string_view command) {
  std::string out(prefix);
  for (char c : command) out.push_back(c == '_' ? '-' : c);
  return out;
}

}  // namespace

bool is_valid_name(std::string_view name) {
  if (name.empty() || name.front() == '-' || name.back() == '-') return false;
  for (char c : name) {
    if (!is_name_char(c)) return false;
  }
  return true;
}

bool is_valid_permission_identifier(std::string_view identifier) {
  auto parts = split_colons(identifier);
  if (parts.size() > 3) return false;
  if (parts.size() == 3 && parts[0] != "core") return false;
  for (auto part : parts) {
    if (!is_valid_name(part)) return false;
  }
  return true;
}

std::string allow_identifier(std::string_view command) { return dashed("allow-", command); }
std::string deny_identifier(std::string_view command) { return dashed("deny-", command); }

PermissionRef split_permission_identifier(std::string_view identifier) {
  size_t last = identifier.rfind(':');
  if (last == std::string_view::npos) return {std::string(kAppOwner), std::string(identifier)};
  return {std::string(identifier.substr(0, last)), std::string(identifier.substr(last + 1))};
}

}  // namespace platform::acl
