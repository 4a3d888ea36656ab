#pragma once

#include <nlohmann/json.hpp>
#include <utility>
#include <variant>

#include "platform/base/result.h"
#include "platform/ipc/invoke.h"
#include "platform/ipc/page.h"

namespace platform::ipc {

// What a command body answers with: a JSON value (an ordered one keeps its
// keys in the order built) or raw bytes.
class Reply {
 public:
  Reply(nlohmann::json value)
      : value_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  Reply(nlohmann::ordered_json value) : value_(std::in_place_index<1>, std::move(value)) {}  // NOLINT
  Reply(Bytes bytes) : value_(std::in_place_index<2>, std::move(bytes)) {}                   // NOLINT

  // Resolves the call with this reply.
  void send(Invoke& call) &&;

 private:
  std::variant<nlohmann::json, nlohmann::ordered_json, Bytes> value_;
};

// Answers a body's result: its reply, or a rejection with its error text.
void answer(Invoke& call, Result<Reply> result);

}  // namespace platform::ipc
