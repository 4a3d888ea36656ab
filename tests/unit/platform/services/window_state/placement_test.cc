/*
 * Checks how a stored window geometry is cut down to what the present monitors can show. Size and
 * position are judged apart, so a row may keep one and lose the other. A position is tried with
 * the stored size when that size is usable and with the builder's size otherwise, and the whole
 * window must lie in one work area.
 */
#include "platform/services/window_state/placement.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <vector>

namespace {

using platform::services::window_state::Area;
using platform::services::window_state::place_on_work_areas;
using platform::services::window_state::Point;
using platform::services::window_state::Size;
using platform::services::window_state::WindowGeometry;

// Takes the position first, while WindowGeometry lists width and height first; the fields not
// named here keep their defaults.
WindowGeometry at(int x, int y, int width, int height) { return WindowGeometry{width, height, x, y}; }

TEST(Placement, OnlyWhatFitsAWorkAreaIsApplied) {
  // Two monitors side by side; the first has a 30-pixel panel at its top.
  const std::vector<Area> screen = {{0, 30, 1920, 1050}, {1920, 0, 1280, 1024}};
  // Used for the position check when the stored size is refused: at x 1000 the stored width 900
  // ends at 1900 and fits 1920, but 1280 would end at 2280.
  const Size builder{1280, 800};
  struct Case {
    const char* name;
    WindowGeometry stored;
    // Empty means the value must not be applied.
    std::optional<Size> size;
    std::optional<Point> position;
  };
  const Case cases[] = {
      {"inside the first", at(100, 60, 1000, 700), Size{1000, 700}, Point{100, 60}},
      {"filling a work area exactly", at(0, 30, 1920, 1050), Size{1920, 1050}, Point{0, 30}},
      {"inside the second", at(2000, 100, 1000, 700), Size{1000, 700}, Point{2000, 100}},
      {"under the panel", at(100, 0, 1000, 700), Size{1000, 700}, std::nullopt},
      {"across both monitors", at(1500, 100, 1000, 700), Size{1000, 700}, std::nullopt},
      {"far off the top left", at(-100000, -100000, 800, 600), Size{800, 600}, std::nullopt},
      {"far off the bottom right", at(100000, 100000, 800, 600), Size{800, 600}, std::nullopt},
      {"at the edge of the integers", at(INT_MAX, INT_MAX, 800, 600), Size{800, 600}, std::nullopt},
      {"larger than any monitor", at(0, 30, 100000, 100000), std::nullopt, Point{0, 30}},
      {"taller than the second, wider than the first's work area", at(0, 30, 1921, 1051), std::nullopt,
       Point{0, 30}},
      {"no stored size", at(10, 40, 0, 0), std::nullopt, Point{10, 40}},
      {"a negative size", at(10, 40, -5, 300), std::nullopt, Point{10, 40}},
      {"a position that fits only at the stored size", at(1000, 400, 900, 600), Size{900, 600},
       Point{1000, 400}},
      {"a position that does not fit the builder's size", at(1000, 400, 0, 0), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto placement = place_on_work_areas(c.stored, builder, screen);
    EXPECT_EQ(placement.size, c.size);
    EXPECT_EQ(placement.position, c.position);
  }
}

TEST(Placement, NoMonitorsNothingApplied) {
  // With an empty list nothing can fit, even an ordinary size at 0,0.
  const auto placement = place_on_work_areas(at(0, 0, 800, 600), Size{800, 600}, {});
  EXPECT_EQ(placement.size, std::nullopt);
  EXPECT_EQ(placement.position, std::nullopt);
}

}  // namespace
