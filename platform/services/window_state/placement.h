#pragma once

#include <optional>
#include <vector>

#include "platform/services/window_state/window_state_file.h"

namespace platform::services::window_state {

// A rectangle of the screen, e.g. a monitor's work area.
struct Area {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

// What of a stored geometry is applied on this screen: the size when it fits
// inside a work area, the position when the window, at the size it will have,
// lies wholly inside one. A value that does not fit is left to the window's
// builder and the desktop.
struct Placement {
  std::optional<Size> size;
  std::optional<Point> position;
};

Placement place_on_work_areas(const WindowGeometry& stored, Size default_size,
                              const std::vector<Area>& work_areas);

}  // namespace platform::services::window_state
