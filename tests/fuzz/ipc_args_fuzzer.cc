// Any command body gives each argument reader a value or the framework's
// argument error, never a crash; what a reader accepts is what the body held.
// A first byte of 0 sends the rest as raw bytes, as an octet-stream body.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ipc/args.h"
#include "platform/ipc/invoke.h"
#include "platform/ipc/json_intake.h"

using nlohmann::json;
using platform::ipc::Args;
using platform::ipc::Bytes;
using platform::ipc::Payload;

namespace {

constexpr const char* kCommand = "fuzz_command";

void check(bool holds) {
  if (!holds) std::abort();
}

// Every refusal names the key and the command, whichever reader made it.
template <class R>
void check_refusal(const R& result, const std::string& key) {
  if (result) return;
  const std::string start = "invalid args `" + key + "` for command `" + kCommand + "`: ";
  check(result.message().compare(0, start.size(), start) == 0);
}

void read_key(const Args& args, const json* body, const std::string& key) {
  const json* held = nullptr;
  if (body && body->is_object()) {
    auto it = body->find(key);
    if (it != body->end() && !it->is_null()) held = &*it;
  }

  auto text = args.text(key);
  check_refusal(text, key);
  check(text.ok() == (held && held->is_string()));
  if (text) check(*text == held->get_ref<const std::string&>());

  auto optional_text = args.optional_text(key);
  check_refusal(optional_text, key);
  if (optional_text) check(optional_text->has_value() == (held != nullptr));

  auto flag = args.optional_bool(key);
  check_refusal(flag, key);
  if (flag && flag->has_value()) check(held->is_boolean() && **flag == held->get<bool>());

  auto number = args.i64(key);
  check_refusal(number, key);
  if (number) check(held->is_number_integer() && json(*number) == *held);

  auto small = args.optional_u32(key);
  check_refusal(small, key);
  if (small && small->has_value()) check(held->is_number_integer() && json(**small) == *held);

  auto value = args.value(key);
  check_refusal(value, key);
  check(value.ok() == (held != nullptr));
  if (value) check(*value == *held);

  auto optional_value = args.optional_value(key);
  check_refusal(optional_value, key);
  if (optional_value && optional_value->has_value()) check(**optional_value == *held);

  // No page to deliver to: a channel is never handed out.
  auto channel = args.channel(key);
  check_refusal(channel, key);
  check(!channel.ok());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Payload payload;
  json body;
  if (size > 0 && data[0] == 0) {
    payload = Payload(Bytes(data + 1, data + size));
  } else {
    // Through the same intake as the bridge's bodies.
    auto taken = platform::ipc::take_json(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!taken) return 0;  // refused before any reader sees it
    body = std::move(*taken);
    payload = Payload(body);
  }
  const json* held = payload.is_raw() ? nullptr : &body;
  Args args(kCommand, payload);

  std::vector<std::string> keys = {"path", "id", ""};
  if (held && held->is_object()) {
    for (auto it = held->begin(); it != held->end() && keys.size() < 32; ++it) keys.push_back(it.key());
  }
  for (const auto& key : keys) read_key(args, held, key);
  return 0;
}
