#include "platform/services/tray/icon_events.h"

namespace platform::services::tray {

bool DoubleClickDetector::second_click(MouseButton button, int64_t now_us) {
  const bool second = last_button_ == button && now_us - last_us_ <= interval_us_;
  last_button_ = second ? std::nullopt : std::optional(button);
  last_us_ = now_us;
  return second;
}

std::vector<TrayIconEvent> icon_events_for(const std::string& method, const std::string& id, int x, int y,
                                           int64_t now_us, DoubleClickDetector& clicks) {
  MouseButton button;
  if (method == "Activate")
    button = MouseButton::Left;
  else if (method == "SecondaryActivate")
    button = MouseButton::Middle;
  else if (method == "ContextMenu")
    button = MouseButton::Right;
  else
    return {};
  std::vector<TrayIconEvent> events{{TrayIconEvent::Kind::Click, id, button, MouseButtonState::Up, x, y}};
  if (clicks.second_click(button, now_us))
    events.push_back({TrayIconEvent::Kind::DoubleClick, id, button, MouseButtonState::Up, x, y});
  return events;
}

}  // namespace platform::services::tray
