#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::services::tray {

enum class MouseButton { Left, Right, Middle };
enum class MouseButtonState { Up, Down };

// What happened to the icon itself, as the application hears it.
struct TrayIconEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave };
  Kind kind = Kind::Click;
  std::string id;  // the icon's id
  MouseButton button = MouseButton::Left;
  MouseButtonState state = MouseButtonState::Up;
  int x = 0;  // screen position the host gave, 0 when it gave none
  int y = 0;

  bool operator==(const TrayIconEvent&) const = default;
};

// Tells a second click of the same button soon after the first. The tray
// protocol reports each click alone, never a double click.
class DoubleClickDetector {
 public:
  explicit DoubleClickDetector(int64_t interval_us) : interval_us_(interval_us) {}
  // Whether this click completes a double click; a third click starts anew.
  bool second_click(MouseButton button, int64_t now_us);

 private:
  int64_t interval_us_;
  std::optional<MouseButton> last_button_;
  int64_t last_us_ = 0;
};

// The events of one item method a host called ("Activate", "SecondaryActivate",
// "ContextMenu"); none for any other method. Hosts call them once a click is
// over, so each is a released button.
std::vector<TrayIconEvent> icon_events_for(const std::string& method, const std::string& id, int x, int y,
                                           int64_t now_us, DoubleClickDetector& clicks);

}  // namespace platform::services::tray
