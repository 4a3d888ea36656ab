#include "platform/ipc/reply.h"

namespace platform::ipc {

void Reply::send(Invoke& call) && {
  switch (value_.index()) {
    case 0:
      return call.resolve(std::get<0>(value_));
    case 1:
      return call.resolve(std::get<1>(value_));
    default:
      return call.resolve_raw(std::get<2>(std::move(value_)));
  }
}

void answer(Invoke& call, Result<Reply> result) {
  if (!result) return call.reject(result.message());
  std::move(result).value().send(call);
}

}  // namespace platform::ipc
