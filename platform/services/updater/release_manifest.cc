#include "platform/services/updater/release_manifest.h"

#include <curl/curl.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "platform/base/handle.h"
#include "platform/ipc/json_intake.h"
#include "platform/services/updater/quote.h"

namespace platform::services::updater {
namespace {

using nlohmann::json;

constexpr std::string_view kWhat = "the update manifest";

Error manifest_error(const std::string& why) { return make_error(std::string(kWhat) + " " + why); }

bool digits(std::string_view s, std::size_t pos, std::size_t n, int& value) {
  if (pos + n > s.size()) return false;
  value = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  return true;
}

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Reads an optional string member; absent gives nullopt.
Result<std::optional<std::string>> optional_string(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return std::optional<std::string>{};
  if (!it->is_string()) return manifest_error(std::string("has a \"") + key + "\" that is not a string");
  return std::optional<std::string>(it->get<std::string>());
}

}  // namespace

std::string_view default_target() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#elif defined(__i386__)
  return "linux-i686";
#elif defined(__arm__)
  return "linux-armv7";
#elif defined(__riscv) && __riscv_xlen == 64
  return "linux-riscv64";
#else
#error "no update platform key for this architecture"
#endif
}

bool is_rfc3339_date_time(std::string_view s) {
  // full-date "T" partial-time time-offset, e.g. 2025-01-31T12:00:00.5+01:00
  int year, month, day, hour, minute, second;
  if (!digits(s, 0, 4, year) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2, month) || s[7] != '-' ||
      !digits(s, 8, 2, day) || (s[10] != 'T' && s[10] != 't') || !digits(s, 11, 2, hour) || s[13] != ':' ||
      !digits(s, 14, 2, minute) || s[16] != ':' || !digits(s, 17, 2, second)) {
    return false;
  }
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 || minute > 59 ||
      second > 60) {
    return false;
  }
  std::size_t pos = 19;
  if (s[pos] == '.') {
    std::size_t start = ++pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
    if (pos == start) return false;
  }
  if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) return pos + 1 == s.size();
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    int off_hour, off_minute;
    return pos + 6 == s.size() && digits(s, pos + 1, 2, off_hour) && s[pos + 3] == ':' &&
           digits(s, pos + 4, 2, off_minute) && off_hour <= 23 && off_minute <= 59;
  }
  return false;
}

Status check_https_url(std::string_view url, std::string_view what) {
  auto refuse = [&](const std::string& why) {
    return make_error(std::string(what) + " " + quote(url) + " " + why);
  };
  for (char c : url) {
    auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f) return refuse("holds a blank or control character");
  }
  Handle<CURLU*, curl_url_cleanup> handle(curl_url());
  if (!handle) return make_error("out of memory");
  std::string text(url);
  if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return refuse("is not an absolute URL");
  }
  char* scheme = nullptr;
  bool https = curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
               std::string_view(scheme) == "https";
  curl_free(scheme);
  if (!https) return refuse("is not an https URL");
  char* host = nullptr;
  bool has_host = curl_url_get(handle.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host;
  curl_free(host);
  if (!has_host) return refuse("has no host");
  return {};
}

Result<Release> parse_release_manifest(std::string_view json_text, std::string_view target,
                                       const semver::Version* running) {
  auto intake = ipc::take_json(json_text);
  if (!intake.ok()) return manifest_error("is not JSON: " + intake.error().message);
  const json& doc = *intake;
  if (!doc.is_object()) return manifest_error("is not a JSON object");

  Release release;
  auto version = doc.find("version");
  if (version == doc.end()) return manifest_error("has no \"version\"");
  if (!version->is_string()) return manifest_error("has a \"version\" that is not a string");
  release.version_text = version->get<std::string>();
  auto parsed = semver::parse(release.version_text);
  if (!parsed) return manifest_error("has an invalid \"version\": " + parsed.message());
  release.version = std::move(*parsed);

  auto notes = optional_string(doc, "notes");
  if (!notes) return std::move(notes).error();
  release.notes = std::move(*notes);
  auto pub_date = optional_string(doc, "pub_date");
  if (!pub_date) return std::move(pub_date).error();
  if (*pub_date && !is_rfc3339_date_time(**pub_date)) {
    return manifest_error("has a \"pub_date\" " + quote(**pub_date) + " that is not an RFC 3339 date-time");
  }
  release.pub_date = std::move(*pub_date);
  // Nothing to offer: no platform entry is needed, and none is looked at.
  if (running && !(release.version > *running)) return release;

  auto platforms = doc.find("platforms");
  if (platforms == doc.end()) return manifest_error("has no \"platforms\"");
  if (!platforms->is_object()) return manifest_error("has a \"platforms\" that is not an object");
  const std::string key(target);
  auto entry = platforms->find(key);
  if (entry == platforms->end()) return manifest_error("has no entry for the platform " + quote(key));
  const std::string where = "entry " + quote(key);
  if (!entry->is_object()) return manifest_error("has a platform " + where + " that is not an object");

  auto url = entry->find("url");
  if (url == entry->end() || !url->is_string()) {
    return manifest_error("has no \"url\" string in its platform " + where);
  }
  release.url = url->get<std::string>();
  if (auto s = check_https_url(release.url, "the update manifest's download URL"); !s) return s.error();

  auto signature = entry->find("signature");
  if (signature == entry->end() || !signature->is_string()) {
    return manifest_error("has no \"signature\" string in its platform " + where);
  }
  release.signature = signature->get<std::string>();
  if (release.signature.empty()) return manifest_error("has an empty \"signature\" in its platform " + where);
  return release;
}

}  // namespace platform::services::updater
