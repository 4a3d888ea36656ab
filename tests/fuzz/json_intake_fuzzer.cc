// Any text is taken or refused, never a crash or a deep recursion. What the
// intake takes is exactly what the JSON library reads from the same text; a
// syntax fault is one the library sees too (a byte-order mark aside).
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/ipc/json_intake.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using platform::ipc::JsonFault;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto taken = platform::ipc::take_json(text);
  if (!taken && taken.error().message.empty()) __builtin_trap();
  if ((!taken && taken.error().fault == JsonFault::nul_byte) || text.starts_with("\xEF\xBB\xBF")) return 0;
  const auto library = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (taken && (library.is_discarded() || library != *taken)) __builtin_trap();
  if (!taken && taken.error().fault == JsonFault::syntax && !library.is_discarded()) __builtin_trap();
  return 0;
}
