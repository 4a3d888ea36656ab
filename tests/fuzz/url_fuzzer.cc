// Parses arbitrary bytes as a URL, alone and against a base; whatever parses
// must serialize to text that parses back to the same serialization. Paths
// must survive a trip through a file URL.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/url/url.h"

namespace {

namespace url = platform::url;

void require(bool condition) {
  if (!condition) std::abort();
}

void check_idempotent(const url::Url& u) {
  auto again = url::parse(u.href());
  require(again.ok());
  require(again->href() == u.href());
  (void)u.origin().ascii_serialization();
}

bool has_dot_segment(std::string_view path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view seg = path.substr(start, end - start);
    if (seg == "." || seg == "..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);

  auto alone = url::parse(input);
  if (alone.ok()) check_idempotent(*alone);

  static const url::Url kBases[] = {
      *url::parse("https://user:pw@example.com:8080/a/b/c?q#f"),
      *url::parse("file:///C:/dir/file"),
      *url::parse("sc://host/x/y"),
      *url::parse("data:text/plain,opaque"),
  };
  for (const auto& base : kBases) {
    auto relative = url::parse(input, &base);
    if (relative.ok()) check_idempotent(*relative);
  }

  if (!input.empty() && input[0] == '/' && input.find('\0') == std::string_view::npos) {
    auto file = url::from_file_path(input);
    require(file.ok());
    check_idempotent(*file);
    if (!has_dot_segment(input)) {
      auto back = url::to_file_path(*file);
      require(back.ok());
      require(*back == input);
    }
  }
  return 0;
}
