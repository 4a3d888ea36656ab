#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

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
class [[nodiscard]] DeviceResult {
 public:
  DeviceResult(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  DeviceResult(DeviceError error) : v_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  const DeviceError& error() const& { return std::get<1>(v_); }
  DeviceError&& error() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, DeviceError> v_;
};

template <>
class [[nodiscard]] DeviceResult<void> {
 public:
  DeviceResult() = default;
  DeviceResult(DeviceError error) : error_(std::move(error)) {}  // NOLINT

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const DeviceError& error() const { return *error_; }

 private:
  std::optional<DeviceError> error_;
};

}  // namespace dazo_device
