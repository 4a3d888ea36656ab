#include "platform/services/updater/transport_environment.h"

#include <cstdlib>

namespace platform::services::updater {
namespace {

std::string first_set(const EnvLookup& env, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (auto value = env(name); value && !value->empty()) return *value;
  }
  return {};
}

}  // namespace

EnvLookup process_environment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
  };
}

TransportSettings transport_from_environment(std::string_view scheme, const EnvLookup& env) {
  TransportSettings s;
  s.ca_file = first_set(env, {"SSL_CERT_FILE"});
  s.ca_dir = first_set(env, {"SSL_CERT_DIR"});
  if (scheme == "https") {
    s.proxy = first_set(env, {"https_proxy", "HTTPS_PROXY"});
  } else if (scheme == "http") {
    s.proxy = first_set(env, {"http_proxy", "HTTP_PROXY"});
  }
  if (s.proxy.empty()) s.proxy = first_set(env, {"all_proxy", "ALL_PROXY"});
  s.no_proxy = first_set(env, {"no_proxy", "NO_PROXY"});
  return s;
}

}  // namespace platform::services::updater
