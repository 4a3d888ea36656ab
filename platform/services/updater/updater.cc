#include "platform/services/updater/updater.h"

#include <strings.h>

#include <algorithm>

#include "platform/base/fatal.h"
#include "platform/runtime/process.h"
#include "platform/semver/semver.h"
#include "platform/services/updater/base64.h"
#include "platform/services/updater/http_get.h"
#include "platform/services/updater/http_reason.h"
#include "platform/services/updater/minisign.h"
#include "platform/services/updater/quote.h"
#include "platform/services/updater/release_manifest.h"
#include "platform/services/updater/replace_file.h"

namespace platform::services::updater {
namespace {

// A feed's manifest is small; a bigger answer is not one.
constexpr std::size_t kMaxManifestBytes = std::size_t{1} << 20;

std::string status_text(long status) {
  return std::to_string(status) + " " + std::string(http_reason_phrase(status));
}

// The headers of a request, with an Accept header unless one is there.
HeaderList with_accept(const HeaderList& headers, const char* accept) {
  HeaderList out = headers;
  bool present = std::any_of(out.begin(), out.end(),
                             [](const auto& h) { return ::strcasecmp(h.first.c_str(), "Accept") == 0; });
  if (!present) out.emplace_back("Accept", accept);
  return out;
}

Result<std::string> decode_text(std::string_view base64, const char* what) {
  auto bytes = base64_decode(base64);
  if (!bytes) return make_error(std::string(what) + " is not valid Base64");
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace

Result<Updater> Updater::create(UpdaterConfig config) {
  if (config.endpoints.empty()) return make_error("no update endpoint is configured");
  auto path = runtime::program_path();
  if (!path) return make_error("cannot determine the running program's path: " + path.message());
  return Updater(std::move(config), std::move(*path));
}

Result<std::optional<Update>> Updater::check() const {
  auto current = semver::parse(config_.current_version);
  if (!current) return make_error("the running version is not usable: " + current.message());
  const std::string& endpoint = config_.endpoints.front();
  if (auto s = check_https_url(endpoint, "the update endpoint"); !s) return s.error();

  auto response = http_get(HttpRequest{endpoint, config_.user_agent,
                                       with_accept(config_.headers, "application/json"), kMaxManifestBytes});
  if (!response) return std::move(response).error();
  if (response->status < 200 || response->status > 299) {
    return make_error("Update feed request failed with status: " + status_text(response->status));
  }
  std::string_view text(reinterpret_cast<const char*>(response->body.data()), response->body.size());
  auto release = parse_release_manifest(text, config_.target_override.value_or(std::string(default_target())),
                                        &*current);
  if (!release) return std::move(release).error();
  if (!(release->version > *current)) return std::optional<Update>{};

  Update update;
  update.version = std::move(release->version_text);
  update.current_version = config_.current_version;
  update.download_url = std::move(release->url);
  update.signature = std::move(release->signature);
  update.notes = std::move(release->notes);
  update.pub_date = std::move(release->pub_date);
  update.headers = config_.headers;
  return std::optional<Update>(std::move(update));
}

Result<std::vector<std::uint8_t>> Updater::download(const Update& update) const {
  auto response = http_get(HttpRequest{update.download_url, config_.user_agent,
                                       with_accept(update.headers, "application/octet-stream")});
  if (!response) return std::move(response).error();
  if (response->status < 200 || response->status > 299) {
    return make_error("`Download request failed with status: " + status_text(response->status) + "`");
  }
  if (auto s = verify(update, response->body); !s) return s.error();
  return std::move(response->body);
}

Status Updater::verify(const Update& update, std::span<const std::uint8_t> bytes) const {
  auto key = decode_text(config_.pubkey, "the configured public key");
  if (!key) return std::move(key).error();
  auto signature = decode_text(update.signature, "the update's signature");
  if (!signature) return std::move(signature).error();
  return verify_minisign(bytes, *signature, *key);
}

Status Updater::install(const Update& update, std::span<const std::uint8_t> bytes) const {
  // The bytes reach the program file only with a good signature, whoever hands them in.
  if (auto s = verify(update, bytes); !s) return make_error("the update was not installed: " + s.message());
  return replace_file(program_path_, bytes);
}

void Updater::restart() const {
  platform::fatal("cannot restart " + quote(program_path_) + ": " +
                  runtime::exec_program(program_path_).message);
}

}  // namespace platform::services::updater
