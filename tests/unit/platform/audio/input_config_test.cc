/*
 * Pins how one capture range is picked from a list and how a picked range becomes a single
 * configuration. The ranking test walks a table of lists and compares each pick with an entry of
 * the same list. The conversion test feeds ranges directly, so it does not depend on the ranking.
 */
#include "platform/audio/input_config.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform::audio {
namespace {

using F = SampleFormat;

struct RankCase {
  const char* name;
  std::vector<ConfigRange> ranges;
  // Index into ranges of the expected pick, so the whole range is compared and not just its
  // channel count.
  size_t best;
};

TEST(BestConfigRange, RanksByChannelsThenFormatThenRates) {
  const RankCase cases[] = {
      {"two channels beat one", {{1, 8000, 48000, F::F32}, {2, 8000, 48000, F::I8}}, 1},
      {"two channels beat more", {{2, 8000, 48000, F::I8}, {6, 8000, 48000, F::F32}}, 0},
      {"one channel beats more", {{4, 8000, 48000, F::F32}, {1, 8000, 48000, F::I8}}, 1},
      {"more channels beat fewer past two", {{3, 8000, 48000, F::F32}, {6, 8000, 48000, F::I8}}, 1},
      {"channels decide before format", {{1, 8000, 48000, F::F32}, {2, 8000, 48000, F::I32}}, 1},
      {"F32 first", {{2, 8000, 48000, F::U16}, {2, 8000, 48000, F::F32}, {2, 8000, 48000, F::I16}}, 1},
      {"I16 before U16", {{2, 8000, 48000, F::U16}, {2, 8000, 48000, F::I16}}, 1},
      {"U16 before other formats", {{2, 8000, 48000, F::U16}, {2, 8000, 48000, F::I32}}, 0},
      {"holding 44100 beats a higher top rate", {{2, 8000, 44100, F::F32}, {2, 48000, 192000, F::F32}}, 0},
      {"then the higher top rate", {{2, 8000, 96000, F::F32}, {2, 8000, 48000, F::F32}}, 0},
      {"a full tie takes the last", {{2, 8000, 48000, F::F32}, {2, 16000, 48000, F::F32}}, 1},
  };
  for (const RankCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<ConfigRange> best = best_config_range(c.ranges);
    // The pick is dereferenced next, so an empty one must end the test here.
    ASSERT_TRUE(best.has_value());
    EXPECT_EQ(*best, c.ranges[c.best]);
  }
  // With nothing to rank the result is empty, not a default range.
  EXPECT_FALSE(best_config_range({}).has_value());
}

TEST(ConfigFromRange, Takes44100WhenHeldElseTheTopRate) {
  EXPECT_EQ(config_from_range({2, 8000, 96000, F::F32}), (InputConfig{2, 44100, F::F32}));
  // Both ends are inclusive: a range of just 44100 still holds it.
  EXPECT_EQ(config_from_range({1, 44100, 44100, F::I16}), (InputConfig{1, 44100, F::I16}));
  // 44100 lies below this range, and the top rate is taken, not the nearer 48000.
  EXPECT_EQ(config_from_range({1, 48000, 96000, F::U16}), (InputConfig{1, 96000, F::U16}));
  EXPECT_EQ(config_from_range({1, 8000, 22050, F::I8}), (InputConfig{1, 22050, F::I8}));
}

}  // namespace
}  // namespace platform::audio
