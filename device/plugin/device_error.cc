#include "device/plugin/device_error.h"

namespace dazo_device {

std::string_view DeviceError::code() const {
  switch (kind_) {
    case Kind::DomainNotEnabled:
      return "domain_not_enabled";
    case Kind::PermissionDenied:
      return "permission_denied";
    case Kind::PermissionRestricted:
      return "permission_restricted";
    case Kind::Unsupported:
      return "unsupported";
    case Kind::DeviceNotFound:
      return "device_not_found";
    case Kind::Internal:
      return "internal";
  }
  return "internal";
}

std::string DeviceError::message() const {
  std::string_view prefix;
  switch (kind_) {
    case Kind::DomainNotEnabled:
      prefix = "domain not enabled: ";
      break;
    case Kind::PermissionDenied:
      prefix = "permission denied for ";
      break;
    case Kind::PermissionRestricted:
      prefix = "permission restricted for ";
      break;
    case Kind::Unsupported:
      prefix = "unsupported on this surface: ";
      break;
    case Kind::DeviceNotFound:
      prefix = "device not found: ";
      break;
    case Kind::Internal:
      break;
  }
  return std::string(prefix) + payload_;
}

nlohmann::ordered_json serialize_device_error(const DeviceError& error) {
  nlohmann::ordered_json record = nlohmann::ordered_json::object();
  record["code"] = error.code();
  record["message"] = error.message();
  return record;
}

}  // namespace dazo_device
