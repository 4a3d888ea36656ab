#pragma once

#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace platform::url::detail {

// https://url.spec.whatwg.org/#concept-domain-to-ascii for the host parser:
// UTS #46 non-transitional processing with CheckHyphens, UseSTD3ASCIIRules and
// VerifyDnsLength off, CheckBidi and CheckJoiners on. An all-ASCII domain is only lower-cased. domain is
// UTF-8. The forbidden-code-point and IPv4 rules are the host parser's, not done here.
platform::Result<std::string> domain_to_ascii(std::string domain);

}  // namespace platform::url::detail
