// Feeds arbitrary sidecar output, line by line, through the reply and event
// readers, and writes out whatever they accept the way the page bridge will.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/base/text.h"
#include "src/desktop_sync/sidecar_reply.h"
#include "src/desktop_sync/sync_event_line.h"

using dazo_desktop::desktop_sync::parse_sync_event_line;
using dazo_desktop::desktop_sync::SidecarReply;
using platform::is_valid_utf8;
using platform::trim_unicode_whitespace;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
    rest.remove_prefix(line.size());

    // Trimming must stay inside the line and keep valid text valid.
    const std::string_view trimmed = trim_unicode_whitespace(line);
    if (trimmed.data() < line.data() || trimmed.data() + trimmed.size() > line.data() + line.size())
      std::abort();
    const bool valid = is_valid_utf8(line);
    if (valid && !is_valid_utf8(trimmed)) std::abort();

    // The readers only ever see valid UTF-8, but nothing may break on bytes.
    if (auto reply = SidecarReply::from_line(line)) {
      auto outcome = std::move(*reply).outcome();
      if (outcome.ok()) (void)outcome->dump();
    }
    if (auto event = parse_sync_event_line(line)) {
      (void)event->dump();
      const nlohmann::json copy = *event;
      if (copy != *event) std::abort();
    }
  }
  return 0;
}
