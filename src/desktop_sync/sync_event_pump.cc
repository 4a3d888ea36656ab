#include "src/desktop_sync/sync_event_pump.h"

#include <optional>
#include <string>

#include "src/desktop_sync/line_reader.h"
#include "src/desktop_sync/pipe_discard.h"
#include "src/desktop_sync/sync_event_line.h"

namespace dazo_desktop::desktop_sync {

void sync_event_pump(EventSink sink, platform::UniqueFd output, platform::UniqueFd errors) noexcept {
  LineReader reader(output.get(), errors.get());
  for (;;) {
    auto line = reader.next_line();
    if (!line && reader.line_too_long()) continue;  // that line only is lost
    if (!line || !line->has_value()) break;
    std::optional<nlohmann::json> value = parse_sync_event_line(**line);
    if (!value) continue;
    try {
      sink(*value);
    } catch (...) {
      // A failed delivery loses this one event only.
    }
  }
  output.reset();
  if (errors && discard_available(errors.get()) == PipeLeft::more) discard_in_background(std::move(errors));
}

}  // namespace dazo_desktop::desktop_sync
