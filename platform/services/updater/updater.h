#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/result.h"

namespace platform::services::updater {

// How an application finds, checks and installs its updates. The feed is a
// release manifest (format in release_manifest.h); packages are signed with
// minisign (minisign.h).
struct UpdaterConfig {
  std::vector<std::string> endpoints;  // https addresses of the manifest; the first is used
  std::string pubkey;                  // Base64 of a minisign public-key file (both lines)
  std::string current_version;         // semantic version of the running program
  std::string user_agent;
  std::vector<std::pair<std::string, std::string>> headers;  // sent with every request
  std::optional<std::string> target_override;                // platform key instead of default_target()
};

// An offered update, as check() found it; hand it back to download() and
// install().
struct Update {
  std::string version;          // the offered version, as the manifest writes it
  std::string current_version;  // the version it was compared against
  std::string download_url;
  std::string signature;  // Base64 of the package's minisign signature file
  std::optional<std::string> notes, pub_date;
  std::vector<std::pair<std::string, std::string>> headers;
};

// All calls block; an Updater may be used from several threads at once.
class Updater {
 public:
  // Fails when no endpoint is configured or the running program's path cannot
  // be determined (see runtime::program_path()).
  static Result<Updater> create(UpdaterConfig config);

  // Fetches the manifest from the first endpoint; offers its release only
  // when its version is strictly higher than the running one (semantic
  // version order, build metadata breaking ties).
  Result<std::optional<Update>> check() const;

  // One GET of the package; then verifies it against the update's signature
  // and the configured key. A status outside 200-299 fails with exactly
  // "`Download request failed with status: <code> <reason>`".
  Result<std::vector<std::uint8_t>> download(const Update& update) const;

  // Verifies `bytes` once more, then puts them in place of the program file
  // (replace_file.h). On failure the old program stays as it was.
  Status install(const Update& update, std::span<const std::uint8_t> bytes) const;

  // Starts the program file again in place of this process, with the same
  // arguments. Does not return; a failed exec is fatal.
  [[noreturn]] void restart() const;

  const UpdaterConfig& config() const { return config_; }
  // The file install() replaces and restart() starts.
  const std::string& program_path() const { return program_path_; }

 private:
  Updater(UpdaterConfig config, std::string program_path)
      : config_(std::move(config)), program_path_(std::move(program_path)) {}

  Status verify(const Update& update, std::span<const std::uint8_t> bytes) const;

  UpdaterConfig config_;
  std::string program_path_;
};

}  // namespace platform::services::updater
