#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "device/plugin/device_error.h"

namespace dazo_device {

enum class Domain : uint8_t { Media = 0, Storage = 1 };
// "media", "storage".
std::string_view domain_text(Domain domain);

enum class Permission : uint8_t { AudioInput = 0 };
// "audioinput".
std::string_view permission_text(Permission permission);
Domain permission_domain(Permission permission);

// A recorded permission answer. Values outside these three count as no answer.
enum class PermissionState : uint8_t { Granted = 1, Denied = 2, Restricted = 3 };

// Success when the domain is enabled, else DomainNotEnabled with its text.
DeviceResult<void> ensure_domain_enabled(const std::vector<Domain>& enabled_domains, Domain domain);

}  // namespace dazo_device
