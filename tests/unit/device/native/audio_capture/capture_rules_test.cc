// The capture pipeline's pure rules: sample conversion, frame sizes, device
// choice, and how the data callback cuts frames.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "device/native/src/audio_capture/capture_stream.h"
#include "device/native/src/audio_capture/device_choice.h"
#include "device/native/src/audio_capture/frame_layout.h"
#include "device/native/src/audio_capture/sample_conversion.h"

namespace dazo_device {
namespace {

TEST(SampleConversion, F32ScalesClampsAndTruncates) {
  struct Case {
    float in;
    int16_t out;
  };
  const Case cases[] = {
      {1.0f, 32767},
      {1.5f, 32767},
      {-1.5f, -32768},
      {-1.0f, -32768},
      {0.00001f, 0},
      {-0.00001f, 0},
      {0.5f, 16384},
      {-0.99999f, -32767},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {std::numeric_limits<float>::infinity(), 32767},
      {-std::numeric_limits<float>::infinity(), -32768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(convert_f32_sample(c.in), c.out);
  }
}

TEST(SampleConversion, U16FlipsTheTopBitAndI16PassesUnchanged) {
  EXPECT_EQ(convert_u16_sample(0), -32768);
  EXPECT_EQ(convert_u16_sample(32768), 0);
  EXPECT_EQ(convert_u16_sample(65535), 32767);
  EXPECT_EQ(convert_u16_sample(1), -32767);
  for (int16_t v : {int16_t{-32768}, int16_t{-1}, int16_t{0}, int16_t{1}, int16_t{32767}}) {
    EXPECT_EQ(convert_i16_sample(v), v);
  }
}

TEST(FrameLayout, FramesAreRateTimesDurationRaisedTo64) {
  struct Case {
    uint32_t rate;
    uint32_t frame_ms;
    uint16_t channels;
    FrameLayout expected;
    size_t frame_bytes;
  };
  const Case cases[] = {
      {44100, 10, 1, {10, 441, 441}, 882},
      {48000, 10, 1, {10, 480, 480}, 960},
      {44100, 1, 1, {1, 64, 64}, 128},
      {44100, 0, 1, {1, 64, 64}, 128},
      {44100, 10, 2, {10, 441, 882}, 1764},
      {8000, 7, 1, {7, 64, 64}, 128},
      {44100, kMaxFrameMs, 1, {kMaxFrameMs, 441000, 441000}, 882000},
      // 32-bit rate × duration would wrap here; the sizes are computed wide.
      {768000, kMaxFrameMs, 1, {kMaxFrameMs, 7680000, 7680000}, 15360000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.frame_ms) + " ms");
    DeviceResult<FrameLayout> layout = frame_layout(c.rate, c.frame_ms, c.channels);
    ASSERT_TRUE(layout.ok()) << layout.error().message();
    EXPECT_EQ(*layout, c.expected);
    EXPECT_EQ(size_t{layout->chunk_samples} * 2, c.frame_bytes);
  }
}

TEST(FrameLayout, RefusesFramesAboveTheBound) {
  EXPECT_TRUE(check_frame_duration(kMaxFrameMs).ok());
  for (uint32_t ms : {kMaxFrameMs + 1, 97392u, std::numeric_limits<uint32_t>::max()}) {
    SCOPED_TRACE(ms);
    DeviceResult<FrameLayout> layout = frame_layout(44100, ms, 1);
    ASSERT_FALSE(layout.ok());
    EXPECT_EQ(serialize_device_error(layout.error()).dump(),
              R"({"code":"unsupported","message":"unsupported on this surface: frameMs above 10000"})");
  }
  // A frame too large for one 32-bit sized buffer is an internal failure.
  EXPECT_EQ(frame_layout(std::numeric_limits<uint32_t>::max(), kMaxFrameMs, 2).error().kind(),
            DeviceError::Kind::Internal);
}

TEST(DeviceChoice, ExactNameFirstThenCaseFreeContainmentEitherWay) {
  const std::vector<std::string> names = {
      "sysdefault:CARD=PCH", "hw:CARD=PCH,DEV=0", "USB Mic", "usb", "default", "Straße"};
  struct Case {
    const char* wanted;
    std::optional<size_t> index;
  };
  const Case cases[] = {
      {"usb", 3},                         // exact beats the earlier "USB Mic" containing it
      {"USB", 2},                         // no exact match: first whose lower case contains "usb"
      {"mic", 2},                         // part of a listed name
      {"DEFAULT", 0},                     // not the default path: "sysdefault:..." contains "default"
      {"default", 4},                     // exact, although an earlier name contains it
      {"USB Mic on the left", 2},         // a listed name contained in the wanted one
      {"hw:CARD=PCH,DEV=0", 1},           // exact
      {"STRASSE", std::nullopt},          // lower-casing is not case folding
      {"straße", 5},                      // lower case of the listed name
      {"nothing like it", std::nullopt},  //
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted);
    EXPECT_EQ(match_device_name(names, c.wanted), c.index);
  }
  // Full Unicode lower-casing: "İ" becomes "i" and a combining dot.
  EXPECT_EQ(match_device_name({"İstanbul"}, "i̇stanbul"), std::optional<size_t>(0));
}

TEST(DeviceChoice, DefaultPathOnlyForNoneBlankOrExactlyDefault) {
  EXPECT_TRUE(selects_default_device(std::nullopt, ""));
  EXPECT_TRUE(selects_default_device(std::string("  "), ""));
  EXPECT_TRUE(selects_default_device(std::string(" default\t"), "default"));
  EXPECT_FALSE(selects_default_device(std::string("Default"), "Default"));
  EXPECT_FALSE(selects_default_device(std::string("usb"), "usb"));
}

// A sink that keeps every frame.
struct Frames {
  std::vector<std::vector<uint8_t>> frames;
};

TEST(CaptureCallback, CutsFramesAcrossBlocksAndNeverSendsTheRest) {
  auto frames = std::make_shared<Frames>();
  auto sink = std::make_shared<SharedSink>(
      [frames](std::vector<uint8_t> f) { frames->frames.push_back(std::move(f)); });
  auto running = std::make_shared<CaptureRun>();
  CaptureCallbackState state(3, sink, running);

  const int16_t first[] = {1, -2};
  const int16_t second[] = {0x0102, 4, 5, 6, 7};
  on_samples_i16(state, first);
  EXPECT_TRUE(frames->frames.empty());
  on_samples_i16(state, second);
  ASSERT_EQ(frames->frames.size(), 2u);
  EXPECT_EQ(frames->frames[0], (std::vector<uint8_t>{0x01, 0x00, 0xFE, 0xFF, 0x02, 0x01}));
  EXPECT_EQ(frames->frames[1], (std::vector<uint8_t>{0x04, 0x00, 0x05, 0x00, 0x06, 0x00}));

  // Sample 7 waits in the buffer; once stopped, blocks are dropped whole.
  running->clear();
  const uint16_t third[] = {1, 2, 3, 4, 5, 6};
  on_samples_u16(state, third);
  EXPECT_EQ(frames->frames.size(), 2u);

  // The F32 path converts on the way in.
  auto running2 = std::make_shared<CaptureRun>();
  CaptureCallbackState f32_state(2, sink, running2);
  const float floats[] = {1.0f, -1.0f};
  on_samples_f32(f32_state, floats);
  ASSERT_EQ(frames->frames.size(), 3u);
  EXPECT_EQ(frames->frames[2], (std::vector<uint8_t>{0xFF, 0x7F, 0x00, 0x80}));
}

}  // namespace
}  // namespace dazo_device
