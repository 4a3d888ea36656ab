#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/url/url.h"

namespace platform::acl {

// The remote-page patterns a capability may name, a small subset of URL Pattern
// syntax: "<scheme>://<host>[:<port>]/*" (any page of that origin) or
// "<scheme>://<host>[:<port>]/<path>/*" (any page under that path). Any other
// pattern syntax, userinfo, a query, a fragment or an origin-less scheme is
// refused.
//
// Matching is done on the parsed page address, component by component: scheme
// equal, host equal after parsing (so case and IDNA are normalised on both
// sides), port equal with the scheme's default applied, the parsed path
// beginning with the pattern's. Userinfo, query and fragment of the page play
// no part.
class RemotePattern {
 public:
  static Result<RemotePattern> parse(std::string_view pattern);

  bool matches(const url::Url& page) const;
  const std::string& text() const { return text_; }

 private:
  RemotePattern() = default;

  std::string text_;
  std::string scheme_;
  std::string host_;
  std::optional<uint16_t> port_;  // nullopt: the scheme's default
  std::string path_prefix_;       // ends with '/'
};

}  // namespace platform::acl
