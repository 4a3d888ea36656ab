#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "platform/ipc/page.h"

namespace platform::ipc {

// A page-side Channel passed inside a command's arguments. Messages go to the
// callback in the document that made it, in send order; once that document has
// gone, sending does nothing.
class Channel {
 public:
  Channel(std::shared_ptr<Receiver> page, uint64_t id) : page_(std::move(page)), id_(id) {}

  void send(const nlohmann::json& message) const;
  void send_raw(Bytes bytes) const;
  uint64_t id() const { return id_; }

  // The page writes a channel as the text "__CHANNEL__:<id>".
  static std::optional<uint64_t> parse_reference(std::string_view text);

 private:
  std::shared_ptr<Receiver> page_;
  uint64_t id_;
};

}  // namespace platform::ipc
