// Any file content gives a record, never a crash; a record that was read
// writes out to a text that reads back as the same record.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "src/state/prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dazo_desktop::state;
  Prefs prefs = parse_prefs(std::string_view(reinterpret_cast<const char*>(data), size));
  auto text = prefs_to_json(prefs);
  if (text.ok() && !(parse_prefs(*text) == prefs)) std::abort();
  return 0;
}
