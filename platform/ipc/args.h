#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/ipc/channel.h"
#include "platform/ipc/invoke.h"

namespace platform::ipc {

// Takes a command's keyed arguments out of a call. Every failure is the
// framework's own argument error text, so no command body runs on bad input.
class Args {
 public:
  explicit Args(const Invoke& call);
  Args(std::string command, const Payload& payload, std::shared_ptr<Receiver> receiver = nullptr);

  Result<std::string> text(std::string_view key) const;
  Result<std::optional<std::string>> optional_text(std::string_view key) const;
  Result<std::optional<bool>> optional_bool(std::string_view key) const;
  Result<int64_t> i64(std::string_view key) const;
  Result<std::optional<uint32_t>> optional_u32(std::string_view key) const;
  Result<Channel> channel(std::string_view key) const;
  // Any JSON value that must be present and not null. A view into the call's
  // payload, which outlives it: no copy of what may be a large tree.
  Result<std::reference_wrapper<const nlohmann::json>> value(std::string_view key) const;
  Result<std::optional<nlohmann::json>> optional_value(std::string_view key) const;

  // The error text for a key, for body-specific readers (records, lists).
  Error invalid(std::string_view key, std::string_view reason) const;

 private:
  // nullptr when absent or null; an Error when the payload is raw bytes.
  Result<const nlohmann::json*> lookup(std::string_view key) const;
  Error missing(std::string_view key) const;

  std::string command_;
  const Payload& payload_;
  std::shared_ptr<Receiver> receiver_;
};

}  // namespace platform::ipc
