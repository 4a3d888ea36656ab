#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace platform::url {

// The origin of a URL: a (scheme, host, port) tuple, or opaque.
struct Origin {
  bool opaque = true;                           // opaque origins serialize as "null" and equal nothing
  std::string scheme;                           // e.g. "https"
  std::string host;                             // serialized host
  std::optional<uint16_t> port;                 // nullopt when the scheme's default
  std::string ascii_serialization() const;      // "https://example.com:8443" or "null"
  bool same_origin(const Origin& other) const;  // false whenever either is opaque
};

namespace detail {
class UrlParser;
}

// A parsed URL. The components are kept as ranges of the serialization, so a
// Url is one string plus a few offsets.
class Url {
 public:
  const std::string& href() const { return href_; }  // the serialization
  std::string_view scheme() const;                   // lower case, without ':'
  std::string_view username() const;
  std::string_view password() const;
  const std::optional<std::string>& host() const { return host_; }  // nullopt for a null host
  std::optional<uint16_t> port() const { return port_; }            // nullopt when absent or the default
  uint16_t port_or_default() const;  // the explicit port, else the scheme's default, else 0
  std::string path() const { return std::string(path_view()); }  // "/a/b", or the opaque path
  std::string_view path_view() const;
  std::optional<std::string> query() const;     // without '?'
  std::optional<std::string> fragment() const;  // without '#'
  bool is_special() const { return special_; }
  bool has_opaque_path() const { return opaque_path_; }
  Origin origin() const;

  friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

 private:
  friend class detail::UrlParser;
  Url() = default;

  std::string href_;
  std::optional<std::string> host_;
  std::optional<uint16_t> port_;
  uint32_t scheme_end_ = 0;
  uint32_t username_begin_ = 0, username_end_ = 0;
  uint32_t password_begin_ = 0, password_end_ = 0;
  uint32_t path_begin_ = 0, path_end_ = 0;
  uint32_t query_begin_ = 0, query_end_ = 0;  // after the '?'
  uint32_t fragment_begin_ = 0;               // after the '#'
  bool has_query_ = false;
  bool has_fragment_ = false;
  bool special_ = false;
  bool opaque_path_ = false;
};

// Parses input as a URL, resolved against base when it is relative.
platform::Result<Url> parse(std::string_view input, const Url* base = nullptr);

// The default port of a special scheme ("http" 80, "https" 443, ...), nullopt otherwise.
std::optional<uint16_t> default_port(std::string_view scheme);

// Whether scheme is one of the special schemes (ftp, file, http, https, ws, wss).
bool is_special_scheme(std::string_view scheme);

// file: URL -> absolute local path, percent-decoded. Fails when the scheme is not "file",
// when the host is anything but empty or "localhost", or the path holds an encoded NUL
// or an encoded '/' inside a segment.
platform::Result<std::string> to_file_path(const Url& url);

// Absolute local path -> file: URL, with the bytes the path state would encode
// percent-encoded, and '%', '?', '#' and '\' too so they stay part of the path.
// Fails for a relative path or one holding NUL.
platform::Result<Url> from_file_path(std::string_view absolute_path);

// Replaces each "%XX" (two hex digits) by its byte; anything else is kept as is.
std::string percent_decode(std::string_view text);

}  // namespace platform::url
