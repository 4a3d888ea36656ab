#include "platform/url/url.h"

#include "platform/url/percent_encode.h"

namespace platform::url {

namespace detail {
platform::Result<Url> parse_url(std::string_view input, const Url* base);
}

std::optional<uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

platform::Result<Url> parse(std::string_view input, const Url* base) {
  return detail::parse_url(input, base);
}

std::string_view Url::scheme() const { return std::string_view(href_).substr(0, scheme_end_); }

std::string_view Url::username() const {
  return std::string_view(href_).substr(username_begin_, username_end_ - username_begin_);
}

std::string_view Url::password() const {
  return std::string_view(href_).substr(password_begin_, password_end_ - password_begin_);
}

std::string_view Url::path_view() const {
  return std::string_view(href_).substr(path_begin_, path_end_ - path_begin_);
}

std::optional<std::string> Url::query() const {
  if (!has_query_) return std::nullopt;
  return href_.substr(query_begin_, query_end_ - query_begin_);
}

std::optional<std::string> Url::fragment() const {
  if (!has_fragment_) return std::nullopt;
  return href_.substr(fragment_begin_);
}

uint16_t Url::port_or_default() const {
  if (port_) return *port_;
  return default_port(scheme()).value_or(0);
}

Origin Url::origin() const {
  std::string_view s = scheme();
  if (s == "blob") {
    // The origin of the URL the blob was made under, for web URLs only.
    auto inner = parse(path_view());
    if (inner.ok() && (inner->scheme() == "http" || inner->scheme() == "https")) return inner->origin();
    return Origin{};
  }
  if (s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp") {
    Origin o;
    o.opaque = false;
    o.scheme = std::string(s);
    o.host = host_.value_or(std::string());
    o.port = port_;
    return o;
  }
  return Origin{};  // file and every other scheme: opaque
}

std::string Origin::ascii_serialization() const {
  if (opaque) return "null";
  std::string out = scheme;
  out += "://";
  out += host;
  if (port) {
    out += ':';
    out += std::to_string(*port);
  }
  return out;
}

bool Origin::same_origin(const Origin& other) const {
  if (opaque || other.opaque) return false;
  return scheme == other.scheme && host == other.host && port == other.port;
}

}  // namespace platform::url
