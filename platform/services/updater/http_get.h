#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/result.h"

namespace platform::services::updater {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string url;
  std::string user_agent;
  HeaderList headers;
  // A larger body fails the request.
  std::size_t max_body = std::numeric_limits<std::size_t>::max();
};

struct HttpResponse {
  long status = 0;
  std::vector<std::uint8_t> body;  // kept only for a 2xx status
};

// One blocking GET over https only, redirects included, with certificate and
// host-name checks, the trust store and proxies of the environment (see
// transport_environment.h), and a stall guard: a transfer that moves no data
// for 60 seconds fails. Any answered status is a response; the caller judges
// it. A failure to connect, send or read is an error with libcurl's text.
// Safe to call from several threads at once.
Result<HttpResponse> http_get(const HttpRequest& request);

// A header name is an HTTP token and its value holds no line break or NUL.
Status check_header(const std::string& name, const std::string& value);

}  // namespace platform::services::updater
