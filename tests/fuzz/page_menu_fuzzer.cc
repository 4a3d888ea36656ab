// Any text gives a list or an error value, never a crash; a parsed value read
// directly agrees with the text reader on success.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "src/bridge/page_menu_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto from_text = dazo_desktop::bridge::parse_spec_items(text);
  auto value = nlohmann::json::parse(text, nullptr, false);
  if (!value.is_discarded()) {
    auto from_value = dazo_desktop::bridge::read_spec_items(value);
    if (from_text.ok() && !from_value.ok()) std::abort();
  }
  return 0;
}
