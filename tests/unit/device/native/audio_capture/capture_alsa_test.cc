// The capture pipeline against real ALSA devices that play known samples.

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>

#include "device/native/src/audio_capture/capture_stream.h"
#include "device/native/src/audio_capture/pcm_capture.h"
#include "device/native/src/audio_capture/sample_conversion.h"
#include "tests/support/alsa_test_env.h"
#include "tests/support/frame_collector.h"

namespace dazo_device {
namespace {

using dazo_test::AlsaTestEnv;
using dazo_test::FrameCollector;

template <class T, class Convert>
std::vector<int16_t> converted(const std::vector<T>& input, Convert convert) {
  std::vector<int16_t> out;
  for (T v : input) out.push_back(convert(v));
  return out;
}

::testing::AssertionResult starts_with(const std::vector<int16_t>& got,
                                       const std::vector<int16_t>& expected) {
  if (got.size() < expected.size()) {
    return ::testing::AssertionFailure() << "only " << got.size() << " of " << expected.size() << " samples";
  }
  auto [g, e] =
      std::mismatch(got.begin(), got.begin() + static_cast<ptrdiff_t>(expected.size()), expected.begin());
  if (e == expected.end()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "sample " << (e - expected.begin()) << " is " << *g << ", expected " << *e;
}

// Stops the capture and checks that not one more frame arrives.
void stop_and_expect_silence(PcmCaptureHandle& handle, FrameCollector& collector) {
  stop_pcm_capture(handle);
  collector.mark_stopped();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(collector.frame_after_stop());
}

std::vector<std::string> thread_names() {
  std::vector<std::string> names;
  DIR* dir = opendir("/proc/self/task");
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
    std::string name;
    std::getline(comm, name);
    names.push_back(name);
  }
  closedir(dir);
  return names;
}

bool has_capture_thread() {
  for (const std::string& n : thread_names()) {
    if (n == "dazo-device-pcm") return true;
  }
  return false;
}

// A joined thread can linger in /proc for a moment after its join returned.
bool capture_thread_gone() {
  for (int i = 0; i < 1000; ++i) {
    if (!has_capture_thread()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(PcmCapture, DefaultDeviceStreamsWholeFramesOfTheInputInOrder) {
  const AlsaTestEnv& env = AlsaTestEnv::get();
  auto collector = FrameCollector::make();
  DeviceResult<PcmCaptureHandle> handle = start_pcm_capture({std::nullopt, 10, 1}, collector->sink());
  ASSERT_TRUE(handle.ok()) << handle.error().message();
  EXPECT_EQ(handle->stream_info(), (PcmStreamInfo{"default", 44100, 10, 1}));
  EXPECT_TRUE(has_capture_thread());

  ASSERT_TRUE(collector->wait_for_bytes(env.s16_input().size() * 2));
  stop_and_expect_silence(*handle, *collector);
  EXPECT_TRUE(capture_thread_gone());
  EXPECT_EQ(collector->frame_sizes(), std::set<size_t>{882});
  // The default device plays the ramp as F32 (each sample ÷ 32768): converted back, exact.
  EXPECT_TRUE(starts_with(collector->samples(), env.s16_input()));
}

TEST(PcmCapture, NamedDevicesServeTheirOwnSampleFormat) {
  const AlsaTestEnv& env = AlsaTestEnv::get();
  struct Case {
    const char* wanted;
    const char* device;
    std::vector<int16_t> expected;
  };
  const Case cases[] = {
      // An integer-only device: its best range is I16, passed unchanged.
      {" LINEAR ", "dazo_linear", env.s16_input()},
      // A raw device read as F32: the conversion table, end to end.
      {"dazo_f32", "dazo_f32", converted(env.f32_input(), convert_f32_sample)},
      // Differs from "default" only in case: looked up, and an earlier listed name contains it.
      {"DEFAULT", "dazo_sysdefault", env.s16_input()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted);
    auto collector = FrameCollector::make();
    DeviceResult<PcmCaptureHandle> handle =
        start_pcm_capture({std::string(c.wanted), 10, 1}, collector->sink());
    ASSERT_TRUE(handle.ok()) << handle.error().message();
    EXPECT_EQ(handle->stream_info(), (PcmStreamInfo{c.device, 44100, 10, 1}));
    ASSERT_TRUE(collector->wait_for_bytes(c.expected.size() * 2));
    stop_and_expect_silence(*handle, *collector);
    EXPECT_TRUE(starts_with(collector->samples(), c.expected));
  }
}

TEST(PcmCapture, ShortFramesAreRaisedTo64Samples) {
  AlsaTestEnv::get();
  for (uint32_t ms : {0u, 1u}) {
    SCOPED_TRACE(ms);
    auto collector = FrameCollector::make();
    DeviceResult<PcmCaptureHandle> handle = start_pcm_capture({std::nullopt, ms, 1}, collector->sink());
    ASSERT_TRUE(handle.ok()) << handle.error().message();
    EXPECT_EQ(handle->stream_info().frame_ms, 1u);
    ASSERT_TRUE(collector->wait_for_bytes(128 * 10));
    stop_and_expect_silence(*handle, *collector);
    EXPECT_EQ(collector->frame_sizes(), std::set<size_t>{128});
  }
}

TEST(PcmCapture, FailedStartsReportAndDropTheSink) {
  AlsaTestEnv::get();
  struct Case {
    PcmCaptureConfig config;
    const char* record;
  };
  const Case cases[] = {
      {{std::string(" \tno-such-mic\n"), 10, 1},
       R"({"code":"device_not_found","message":"device not found: no-such-mic"})"},
      // Listed although it has more channels than are probed; it cannot give one.
      {{std::string("dazo_wide"), 10, 1},
       R"({"code":"internal","message":"The requested stream configuration is not supported by the device."})"},
      // Refused before any device is looked for.
      {{std::string("no-such-mic"), 10001, 1},
       R"({"code":"unsupported","message":"unsupported on this surface: frameMs above 10000"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    auto token = std::make_shared<int>(0);
    DeviceResult<PcmCaptureHandle> handle = start_pcm_capture(
        c.config, [token](std::vector<uint8_t>) { ADD_FAILURE() << "frame of a failed start"; });
    ASSERT_FALSE(handle.ok());
    EXPECT_EQ(serialize_device_error(handle.error()).dump(), c.record);
    EXPECT_EQ(token.use_count(), 1) << "the sink outlived its failed start";
    EXPECT_TRUE(capture_thread_gone());
  }
}

TEST(CaptureStream, U16SamplesAreRecentred) {
  const AlsaTestEnv& env = AlsaTestEnv::get();
  auto collector = FrameCollector::make();
  auto sink = std::make_shared<SharedSink>(collector->sink());
  auto running = std::make_shared<CaptureRun>();
  DeviceResult<platform::audio::InputStream> stream =
      build_capture_stream(platform::audio::Device("dazo_u16"), {1, 44100, 441},
                           platform::audio::SampleFormat::U16, 441, sink, running);
  ASSERT_TRUE(stream.ok()) << stream.error().message();
  stream->start();
  ASSERT_TRUE(collector->wait_for_bytes(env.u16_input().size() * 2));
  running->clear();
  stream->release();
  collector->mark_stopped();
  EXPECT_EQ(collector->frame_sizes(), std::set<size_t>{882});
  EXPECT_TRUE(starts_with(collector->samples(), converted(env.u16_input(), convert_u16_sample)));
  EXPECT_FALSE(collector->frame_after_stop());
}

TEST(CaptureStream, UnservedFormatsAreUnsupported) {
  AlsaTestEnv::get();
  using platform::audio::SampleFormat;
  for (SampleFormat f : {SampleFormat::I8, SampleFormat::I32, SampleFormat::I64, SampleFormat::U8,
                         SampleFormat::U32, SampleFormat::U64, SampleFormat::F64}) {
    const std::string name(platform::audio::sample_format_name(f));
    SCOPED_TRACE(name);
    auto sink = std::make_shared<SharedSink>(FrameSink([](std::vector<uint8_t>) {}));
    DeviceResult<platform::audio::InputStream> stream = build_capture_stream(
        platform::audio::Device("dazo_s16"), {1, 44100, 441}, f, 441, sink, std::make_shared<CaptureRun>());
    ASSERT_FALSE(stream.ok());
    EXPECT_EQ(stream.error(), DeviceError::unsupported("sample format " + name));
  }
}

TEST(CaptureStream, LayerFailuresAreInternalWithTheLayersText) {
  AlsaTestEnv::get();
  auto sink = std::make_shared<SharedSink>(FrameSink([](std::vector<uint8_t>) {}));
  DeviceResult<platform::audio::InputStream> stream =
      build_capture_stream(platform::audio::Device("dazo_missing"), {1, 44100, 441},
                           platform::audio::SampleFormat::I16, 441, sink, std::make_shared<CaptureRun>());
  ASSERT_FALSE(stream.ok());
  EXPECT_EQ(stream.error(),
            DeviceError::internal(
                "The requested device is no longer available. For example, it has been unplugged."));
}

}  // namespace
}  // namespace dazo_device
