#include "platform/services/updater/http_get.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/base/handle.h"
#include "platform/services/updater/quote.h"
#include "platform/services/updater/release_manifest.h"
#include "platform/services/updater/transport_environment.h"

namespace platform::services::updater {
namespace {

// Seconds without a single byte before a transfer is given up.
constexpr long kStallSeconds = 60;
constexpr long kMaxRedirects = 10;
// Never reserve more than this up front on a server's word.
constexpr curl_off_t kMaxReserve = curl_off_t{1} << 30;

Status global_init() {
  static std::once_flag once;
  static CURLcode code = CURLE_OK;
  std::call_once(once, [] { code = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (code != CURLE_OK)
    return make_error(std::string("libcurl could not start: ") + curl_easy_strerror(code));
  return {};
}

struct Transfer {
  CURL* curl = nullptr;
  std::size_t max_body = 0;
  std::vector<std::uint8_t>* body = nullptr;
  bool reserved = false;
  bool too_large = false;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  auto* t = static_cast<Transfer*>(user);
  std::size_t n = size * count;
  long status = 0;
  curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) return n;  // an error page: not kept
  if (n > t->max_body - t->body->size()) {
    t->too_large = true;
    return 0;  // stops the transfer
  }
  try {
    if (!t->reserved) {
      t->reserved = true;
      curl_off_t length = -1;
      if (curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0) {
        auto cap = static_cast<curl_off_t>(std::min<std::size_t>(t->max_body, kMaxReserve));
        t->body->reserve(static_cast<std::size_t>(std::min(length, cap)));
      }
    }
    t->body->insert(t->body->end(), data, data + n);
  } catch (const std::exception&) {
    t->too_large = true;
    return 0;  // stops the transfer
  }
  return n;
}

bool is_token_char(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

using SlistPtr = Handle<curl_slist*, curl_slist_free_all>;
using EasyPtr = Handle<CURL*, curl_easy_cleanup>;

}  // namespace

Status check_header(const std::string& name, const std::string& value) {
  if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return is_token_char(c); })) {
    return make_error("the request header name " + quote(name) + " is not valid");
  }
  for (char c : value) {
    if (c == '\r' || c == '\n' || c == '\0') {
      return make_error("the value of the request header " + quote(name) + " holds a line break or NUL");
    }
  }
  return {};
}

Result<HttpResponse> http_get(const HttpRequest& request) {
  if (auto s = check_https_url(request.url, "the request URL"); !s) return s.error();
  if (auto s = global_init(); !s) return s.error();
  EasyPtr curl(curl_easy_init());
  if (!curl) return make_error("libcurl could not make a request handle");
  CURL* h = curl.get();

  SlistPtr headers;
  for (const auto& [name, value] : request.headers) {
    if (auto s = check_header(name, value); !s) return s.error();
    // "Name:" alone would tell libcurl to drop the header; "Name;" sends it empty.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    curl_slist* next = curl_slist_append(headers.get(), line.c_str());
    if (!next) return make_error("out of memory");
    headers.release();
    headers.reset(next);
  }

  TransportSettings transport = transport_from_environment("https", process_environment());
  HttpResponse response;
  Transfer transfer{h, request.max_body, &response.body};
  char error_text[CURL_ERROR_SIZE] = {};

  // The settings that keep the transfer safe must all hold, or nothing is sent.
  if (curl_easy_setopt(h, CURLOPT_URL, request.url.c_str()) != CURLE_OK ||
      curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https") != CURLE_OK ||
      curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https") != CURLE_OK ||
      curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) != CURLE_OK ||
      curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) != CURLE_OK) {
    return make_error("libcurl refused the https-only request settings");
  }
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  if (!request.user_agent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, request.user_agent.c_str());
  if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  if (!transport.ca_file.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, transport.ca_file.c_str());
  if (!transport.ca_dir.empty()) curl_easy_setopt(h, CURLOPT_CAPATH, transport.ca_dir.c_str());
  // Always set, so libcurl's own reading of the environment never differs from ours.
  curl_easy_setopt(h, CURLOPT_PROXY, transport.proxy.c_str());
  curl_easy_setopt(h, CURLOPT_NOPROXY, transport.no_proxy.c_str());

  CURLcode code = curl_easy_perform(h);
  if (transfer.too_large) {
    return make_error("the response from " + quote(request.url) + " is larger than " +
                      std::to_string(request.max_body) + " bytes");
  }
  if (code != CURLE_OK) {
    std::string why = error_text[0] ? error_text : curl_easy_strerror(code);
    return make_error("the request to " + quote(request.url) + " failed: " + why);
  }
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  if (response.status < 200 || response.status > 299) response.body.clear();
  return response;
}

}  // namespace platform::services::updater
