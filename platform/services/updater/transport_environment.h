#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform::services::updater {

// What the process environment says about TLS trust and proxies for one
// request. libcurl reads neither SSL_CERT_FILE nor SSL_CERT_DIR, and only some
// of the proxy variables, so they are read here and handed to it explicitly.
struct TransportSettings {
  std::string ca_file;  // SSL_CERT_FILE
  std::string ca_dir;   // SSL_CERT_DIR
  std::string proxy;    // empty: connect directly
  std::string no_proxy;
};

// Looks one variable up; nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

EnvLookup process_environment();

// For a request of `scheme` ("https" or "http"): the scheme's own proxy
// variable (https_proxy, HTTPS_PROXY; http_proxy, HTTP_PROXY), else all_proxy
// or ALL_PROXY; no_proxy or NO_PROXY lists the hosts that bypass it. The
// lower-case name wins over the upper-case one, as in curl; empty values count
// as unset.
TransportSettings transport_from_environment(std::string_view scheme, const EnvLookup& env);

}  // namespace platform::services::updater
