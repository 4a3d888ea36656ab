#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/semver/semver.h"

namespace platform::services::updater {

// The release manifest that an update feed serves, a JSON object:
//
//   {
//     "version": "0.9.2",                       semantic version, required
//     "notes": "What changed",                  string, optional
//     "pub_date": "2025-01-31T12:00:00Z",       RFC 3339 date-time, optional
//     "platforms": {                            required
//       "linux-x86_64":  { "url": "https://…/app-0.9.2-x86_64.AppImage",
//                          "signature": "<Base64 of the package's .minisig file>" },
//       "linux-aarch64": { "url": "https://…", "signature": "…" }
//     }
//   }
//
// Only the entry of the running platform is read (its key is "linux-" and
// the machine architecture, see default_target()); other entries and unknown
// top-level keys are ignored. "url" must be an absolute https address and
// "signature" the Base64 text of a whole minisign signature file, as
// `minisign -S` writes it.
struct Release {
  semver::Version version;
  std::string version_text;  // as written in the manifest
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string url;
  std::string signature;
};

// The platform key of this build: "linux-x86_64", "linux-aarch64", ...
std::string_view default_target();

// Reads a manifest and picks the entry of `target`; every malformed input is
// an error with a text that says what is wrong. Given the running version, a
// manifest whose version is not higher is read without its platform entries
// (the Release then has no url and no signature).
Result<Release> parse_release_manifest(std::string_view json_text, std::string_view target,
                                       const semver::Version* running = nullptr);

// Whether `text` is an RFC 3339 date-time (with a time zone offset).
bool is_rfc3339_date_time(std::string_view text);

// Checks that `url` is an absolute https address with a host.
Status check_https_url(std::string_view url, std::string_view what);

}  // namespace platform::services::updater
