/*
 * Decides which parts of a stored geometry still suit the present monitors. The size is settled
 * first, because the position test needs the size the window will really have.
 */
#include "platform/services/window_state/placement.h"

namespace platform::services::window_state {
namespace {

bool fits_inside(long long x, long long y, Size size, const Area& area) {
  // Summed in long long so that large stored values cannot overflow int. Edges may touch: x 1820
  // with width 100 fits an area 1920 wide at 0.
  return x >= area.x && y >= area.y && x + size.width <= static_cast<long long>(area.x) + area.width &&
         y + size.height <= static_cast<long long>(area.y) + area.height;
}

}  // namespace

Placement place_on_work_areas(const WindowGeometry& stored, Size default_size,
                              const std::vector<Area>& work_areas) {
  Placement placement;
  const Size wanted{stored.width, stored.height};
  if (wanted.width > 0 && wanted.height > 0) {
    for (const Area& area : work_areas) {
      if (wanted.width <= area.width && wanted.height <= area.height) {
        placement.size = wanted;
        break;
      }
    }
  }
  const Size size = placement.size.value_or(default_size);
  for (const Area& area : work_areas) {
    if (fits_inside(stored.x, stored.y, size, area)) {
      placement.position = Point{stored.x, stored.y};
      break;
    }
  }
  return placement;
}

}  // namespace platform::services::window_state
