#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace embed {

// The text of every inline script element (a <script> without a src
// attribute) of an HTML document, in document order, with newlines as the
// parser leaves them: what a CSP hash source for the page has to cover.
std::vector<std::string> inline_scripts(std::string_view html);

}  // namespace embed
