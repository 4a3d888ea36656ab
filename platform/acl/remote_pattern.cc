#include "platform/acl/remote_pattern.h"

#include <utility>

namespace platform::acl {
namespace {

Error refused(std::string_view pattern, std::string_view why) {
  std::string text = "invalid remote URL pattern '";
  text.append(pattern);
  text.append("': ");
  text.append(why);
  return make_error(std::move(text));
}

// Characters that carry meaning in URL Pattern syntax (groups, modifiers,
// escapes) or would bring in userinfo, a query or a fragment.
bool is_refused_char(char c) {
  switch (c) {
    case '*':
    case '(':
    case ')':
    case '{':
    case '}':
    case '+':
    case '?':
    case '#':
    case '\\':
    case '@':
      return true;
    default:
      // The URL parser silently drops tabs and newlines; refuse every control
      // character and blank so what is written is what is matched.
      return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f;
  }
}

}  // namespace

Result<RemotePattern> RemotePattern::parse(std::string_view pattern) {
  if (!pattern.ends_with("/*")) return refused(pattern, "it must end with \"/*\"");
  std::string_view prefix = pattern.substr(0, pattern.size() - 1);
  for (char c : prefix) {
    if (is_refused_char(c)) return refused(pattern, std::string("unsupported character '") + c + "'");
  }
  size_t authority = prefix.find("://");
  if (authority == std::string_view::npos || authority == 0) {
    return refused(pattern, "it must start with a scheme and \"://\"");
  }
  size_t path = prefix.find('/', authority + 3);
  if (prefix.find(':', path) != std::string_view::npos) {
    return refused(pattern, "named groups are not supported");
  }

  auto parsed = url::parse(prefix);
  if (!parsed.ok()) return refused(pattern, parsed.message());
  const url::Url& u = *parsed;
  if (u.origin().opaque || !u.host() || u.host()->empty()) {
    return refused(pattern, "the scheme has no origin");
  }
  if (!u.username().empty() || !u.password().empty()) return refused(pattern, "userinfo is not allowed");

  RemotePattern out;
  out.text_ = std::string(pattern);
  out.scheme_ = std::string(u.scheme());
  out.host_ = *u.host();
  out.port_ = u.port();
  out.path_prefix_ = u.path();
  if (!out.path_prefix_.ends_with('/')) return refused(pattern, "the path must end with \"/*\"");
  return out;
}

bool RemotePattern::matches(const url::Url& page) const {
  if (page.scheme() != scheme_) return false;
  const auto& host = page.host();
  if (!host || *host != host_) return false;
  if (page.port() != port_) return false;
  return page.path_view().starts_with(path_prefix_);
}

}  // namespace platform::acl
