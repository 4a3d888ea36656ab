#include <string>

#include "platform/url/percent_encode.h"
#include "platform/url/url.h"

namespace platform::url {

platform::Result<std::string> to_file_path(const Url& url) {
  if (url.scheme() != "file") return platform::make_error("not a file URL");
  const auto& host = url.host();
  if (host && !host->empty() && *host != "localhost") {
    return platform::make_error("file URL names another host");
  }
  std::string_view path = url.path_view();
  for (size_t i = 0; i + 2 < path.size(); ++i) {
    if (path[i] != '%') continue;
    if (path[i + 1] == '0' && path[i + 2] == '0') return platform::make_error("file URL path holds NUL");
    if (path[i + 1] == '2' && (path[i + 2] == 'f' || path[i + 2] == 'F')) {
      return platform::make_error("file URL path holds an encoded '/'");
    }
  }
  std::string decoded = percent_decode(path);
  if (decoded.empty() || decoded[0] != '/') return platform::make_error("file URL without an absolute path");
  return decoded;
}

platform::Result<Url> from_file_path(std::string_view absolute_path) {
  if (absolute_path.empty() || absolute_path[0] != '/') return platform::make_error("not an absolute path");
  if (absolute_path.find('\0') != std::string_view::npos) return platform::make_error("path holds NUL");
  std::string text = "file://";
  text.reserve(text.size() + absolute_path.size() + 16);
  size_t segment = 0;  // index of the current segment
  size_t segment_start = 0;
  for (size_t i = 0; i < absolute_path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(absolute_path[i]);
    if (c == '/') {
      text += '/';
      ++segment;
      segment_start = i + 1;
      continue;
    }
    // A first segment like "C:" or "C|" would be taken for a drive letter.
    bool drive_mark = segment == 1 && i == segment_start + 1 && (c == ':' || c == '|') &&
                      (i + 1 == absolute_path.size() || absolute_path[i + 1] == '/') &&
                      ((absolute_path[i - 1] | 0x20) >= 'a' && (absolute_path[i - 1] | 0x20) <= 'z');
    if (c == '%' || c == '\\' || drive_mark) {
      detail::append_percent_byte(text, c);
    } else {
      detail::append_percent_encoded(text, c, detail::kPath);
    }
  }
  return parse(text);
}

}  // namespace platform::url
