#include "device/plugin/domain.h"

#include <algorithm>
#include <string>

namespace dazo_device {

std::string_view domain_text(Domain domain) {
  switch (domain) {
    case Domain::Media:
      return "media";
    case Domain::Storage:
      return "storage";
  }
  return "media";
}

std::string_view permission_text(Permission permission) {
  switch (permission) {
    case Permission::AudioInput:
      return "audioinput";
  }
  return "audioinput";
}

Domain permission_domain(Permission permission) {
  switch (permission) {
    case Permission::AudioInput:
      return Domain::Media;
  }
  return Domain::Media;
}

DeviceResult<void> ensure_domain_enabled(const std::vector<Domain>& enabled_domains, Domain domain) {
  if (std::find(enabled_domains.begin(), enabled_domains.end(), domain) != enabled_domains.end()) return {};
  return DeviceError::domain_not_enabled(std::string(domain_text(domain)));
}

}  // namespace dazo_device
