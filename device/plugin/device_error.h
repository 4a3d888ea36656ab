#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "platform/base/result.h"

namespace dazo_device {

// Why a device command failed. Each kind has a fixed code; the message is a
// fixed prefix and the payload (Internal: the payload alone).
class DeviceError {
 public:
  enum class Kind : uint8_t {
    DomainNotEnabled,
    PermissionDenied,
    PermissionRestricted,
    Unsupported,
    DeviceNotFound,
    Internal,
  };

  static DeviceError domain_not_enabled(std::string domain) {
    return {Kind::DomainNotEnabled, std::move(domain)};
  }
  static DeviceError permission_denied(std::string permission) {
    return {Kind::PermissionDenied, std::move(permission)};
  }
  static DeviceError permission_restricted(std::string permission) {
    return {Kind::PermissionRestricted, std::move(permission)};
  }
  static DeviceError unsupported(std::string what) { return {Kind::Unsupported, std::move(what)}; }
  static DeviceError device_not_found(std::string name) { return {Kind::DeviceNotFound, std::move(name)}; }
  static DeviceError internal(std::string text) { return {Kind::Internal, std::move(text)}; }

  Kind kind() const { return kind_; }
  const std::string& payload() const { return payload_; }
  // "domain_not_enabled", "permission_denied", ...
  std::string_view code() const;
  // The prefix of the kind followed by the payload.
  std::string message() const;

  bool operator==(const DeviceError&) const = default;

 private:
  DeviceError(Kind kind, std::string payload) : kind_(kind), payload_(std::move(payload)) {}
  Kind kind_;
  std::string payload_;
};

// The record in which a failure reaches the page: {"code", "message"}, in that order.
nlohmann::ordered_json serialize_device_error(const DeviceError& error);

// A value or the DeviceError that stopped it.
template <class T>
using DeviceResult = platform::Result<T, DeviceError>;

}  // namespace dazo_device
