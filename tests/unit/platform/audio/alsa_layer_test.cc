// The audio layer against real ALSA, on a private configuration whose
// devices read known samples from files.

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_errors.h"
#include "platform/audio/device.h"
#include "platform/audio/input_stream.h"
#include "tests/support/alsa_test_env.h"

namespace platform::audio {
namespace {

using dazo_test::AlsaTestEnv;

// Checks device listing, the choice of configuration, error texts and capture through the audio
// layer. Each test first calls AlsaTestEnv::get(), which also supplies the expected names and
// samples. Most stream tests pass collect_into() as the callback: the stream's worker fills a
// shared Collected while the test thread waits on its condition variable, and the start of what
// arrived is compared with the known input.
TEST(AlsaDevices, ListsCaptureDevicesInHintOrderWithoutNullOrBroken) {
  AlsaTestEnv::get();
  Result<std::vector<Device>> devices = input_devices();
  ASSERT_TRUE(devices.ok()) << devices.message();
  std::vector<std::string> names;
  for (const Device& d : *devices) names.push_back(d.name());
  EXPECT_EQ(names, AlsaTestEnv::listed_names());
  EXPECT_EQ(default_input_device().name(), "default");
}

TEST(AlsaDevices, DefaultInputConfigFollowsTheRanking) {
  AlsaTestEnv::get();
  struct Case {
    const char* device;
    InputConfig expected;
  };
  // "default" converts (plug) and so offers float; "dazo_linear" offers integer formats only.
  const Case cases[] = {
      {"default", {2, 44100, SampleFormat::F32}},
      {"dazo_linear", {2, 44100, SampleFormat::I16}},
      {"dazo_f32", {2, 44100, SampleFormat::F32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    Result<InputConfig> config = Device(c.device).default_input_config();
    ASSERT_TRUE(config.ok()) << config.message();
    EXPECT_EQ(*config, c.expected);
  }
}

TEST(AlsaDevices, RangesCoverEachFormatAndChannelCount) {
  AlsaTestEnv::get();
  Result<std::vector<ConfigRange>> ranges = Device("dazo_linear").input_config_ranges();
  ASSERT_TRUE(ranges.ok()) << ranges.message();
  auto has = [&](uint16_t channels, SampleFormat format) {
    for (const ConfigRange& r : *ranges) {
      // The first range with this channel count and format decides the answer, so the result is
      // also false when that range leaves out 44100 Hz.
      if (r.channels == channels && r.format == format) return r.min_rate <= 44100 && 44100 <= r.max_rate;
    }
    return false;
  };
  EXPECT_TRUE(has(1, SampleFormat::I16));
  // Together with the next check this pins the upper limit: the count is listed at
  // kMaxProbedChannels and absent one above it.
  EXPECT_TRUE(has(kMaxProbedChannels, SampleFormat::U16));
  EXPECT_FALSE(has(kMaxProbedChannels + 1, SampleFormat::I16));
  EXPECT_FALSE(has(1, SampleFormat::F32));

  // A device with more channels than that still reports its fewest.
  Result<std::vector<ConfigRange>> wide = Device("dazo_wide").input_config_ranges();
  ASSERT_TRUE(wide.ok()) << wide.message();
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(wide->empty());
  for (const ConfigRange& r : *wide) EXPECT_EQ(r.channels, 40);
}

TEST(AlsaDevices, MissingDevicesFailWithTheLayersTexts) {
  AlsaTestEnv::get();
  for (const char* name : {"dazo_nonexistent", "dazo_broken"}) {
    SCOPED_TRACE(name);
    Result<InputConfig> config = Device(name).default_input_config();
    ASSERT_FALSE(config.ok());
    EXPECT_EQ(config.message(), kDeviceNotAvailable);
    Result<InputStream> stream = build_input_stream(
        Device(name), {1, 44100, 441}, SampleFormat::I16, [](const InputData&) {}, nullptr);
    ASSERT_FALSE(stream.ok());
    EXPECT_EQ(stream.message(), kDeviceNotAvailable);
  }
}

TEST(AlsaStream, RefusedConfigurationsNameTheCause) {
  AlsaTestEnv::get();
  struct Case {
    const char* name;
    StreamConfig config;
    SampleFormat format;
  };
  // The range test shows that dazo_linear takes mono I16 at 44100 Hz, so each row is refused for
  // the one value it changes.
  const Case cases[] = {
      {"no channels", {0, 44100, 441}, SampleFormat::I16},
      {"no 64-bit integer format in ALSA", {1, 44100, 441}, SampleFormat::I64},
      {"float through an integer-only device", {1, 44100, 441}, SampleFormat::F32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<InputStream> stream = build_input_stream(
        Device("dazo_linear"), c.config, c.format, [](const InputData&) {}, nullptr);
    ASSERT_FALSE(stream.ok());
    EXPECT_EQ(stream.message(), kStreamConfigNotSupported);
  }
}

// Collects the samples of a stream as its worker delivers them.
struct Collected {
  // Guards samples, block_sizes, worker and calls. The two flags are atomic because they are used
  // without it.
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<int16_t> samples;
  std::vector<size_t> block_sizes;
  std::thread::id worker;
  size_t calls = 0;
  std::atomic<bool> released{false};
  std::atomic<bool> called_after_release{false};

  bool wait_for(size_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    // Whole blocks arrive, so the count may be overshot: waiting for 1000 samples in blocks of 441
    // ends at 1323. The result is false if 60 seconds pass first.
    return cv.wait_for(lock, std::chrono::seconds(60), [&] { return samples.size() >= count; });
  }
};

DataCallback collect_into(std::shared_ptr<Collected> c) {
  // The callback holds its own shared_ptr, so Collected stays alive for as long as the stream
  // keeps the callback.
  return [c](const InputData& data) {
    // Has to come before the lock: the test holds the mutex while it watches for late calls, and a
    // late call would otherwise block before setting the flag.
    if (c->released.load()) c->called_after_release.store(true);
    std::lock_guard<std::mutex> lock(c->mutex);
    ++c->calls;
    c->worker = std::this_thread::get_id();
    c->block_sizes.push_back(data.samples());
    // The file device goes on with silence after its input; keep a bounded prefix.
    if (c->samples.size() < 2 * 44100) {
      std::span<const int16_t> s = data.as<int16_t>();
      // The limit is tested before the append, so a block is kept whole: from 88199 samples, a
      // block of 441 still brings the total to 88640. Later blocks add to calls and block_sizes
      // only.
      c->samples.insert(c->samples.end(), s.begin(), s.end());
    }
    c->cv.notify_all();
  };
}

TEST(AlsaStream, DeliversTheDevicesSamplesOnItsWorkerOnlyBetweenStartAndRelease) {
  const AlsaTestEnv& env = AlsaTestEnv::get();
  auto collected = std::make_shared<Collected>();
  // The configuration gives channels, rate and period in frames, so this is mono in periods of 10
  // ms.
  Result<InputStream> stream = build_input_stream(Device("dazo_s16"), {1, 44100, 441}, SampleFormat::I16,
                                                  collect_into(collected), nullptr);
  ASSERT_TRUE(stream.ok()) << stream.message();

  // Five periods' time, enough for a stream that began capturing too early to show itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  {
    std::lock_guard<std::mutex> lock(collected->mutex);
    EXPECT_EQ(collected->calls, 0u) << "data before start";
  }

  stream->start();
  ASSERT_TRUE(collected->wait_for(env.s16_input().size()));
  stream->release();
  // Set only after release() has returned, so a callback that begins from here on is too late.
  collected->released.store(true);

  std::lock_guard<std::mutex> lock(collected->mutex);
  ASSERT_GE(collected->samples.size(), env.s16_input().size());
  EXPECT_TRUE(std::equal(env.s16_input().begin(), env.s16_input().end(), collected->samples.begin()));
  EXPECT_NE(collected->worker, std::this_thread::get_id());
  // With one channel a sample is a frame, so no block may be larger than the 441-frame period.
  for (size_t n : collected->block_sizes) ASSERT_LE(n, 441u);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(collected->called_after_release.load());
}

TEST(AlsaStream, DefaultBufferSizeStreamsToo) {
  const AlsaTestEnv& env = AlsaTestEnv::get();
  auto collected = std::make_shared<Collected>();
  // std::nullopt leaves the period to the layer, so this test checks the samples but not the block
  // sizes.
  Result<InputStream> stream = build_input_stream(Device("dazo_s16"), {1, 44100, std::nullopt},
                                                  SampleFormat::I16, collect_into(collected), nullptr);
  ASSERT_TRUE(stream.ok()) << stream.message();
  stream->start();
  ASSERT_TRUE(collected->wait_for(env.s16_input().size()));
  // Destroying the stream releases it.
  stream = make_error("gone");
  std::lock_guard<std::mutex> lock(collected->mutex);
  EXPECT_TRUE(std::equal(env.s16_input().begin(), env.s16_input().end(), collected->samples.begin()));
}

// A period longer than any single read used to be cut: the rest of it then
// waited for the next period. Each period now arrives whole, in one block.
TEST(AlsaStream, PeriodsLongerThan65536FramesArriveWhole) {
  const AlsaTestEnv& env = AlsaTestEnv::get();
  // One such block already fills the collector's limit of 2 * 44100 samples, so the samples
  // compared below all come from the first block, and the known input must not be longer than
  // that.
  constexpr size_t kPeriod = 88200;  // 2 s at 44100 Hz
  auto collected = std::make_shared<Collected>();
  Result<InputStream> stream = build_input_stream(Device("dazo_s16"), {1, 44100, kPeriod}, SampleFormat::I16,
                                                  collect_into(collected), nullptr);
  ASSERT_TRUE(stream.ok()) << stream.message();
  stream->start();
  ASSERT_TRUE(collected->wait_for(env.s16_input().size()));
  stream->release();
  std::lock_guard<std::mutex> lock(collected->mutex);
  EXPECT_TRUE(std::equal(env.s16_input().begin(), env.s16_input().end(), collected->samples.begin()));
  ASSERT_FALSE(collected->block_sizes.empty());
  // A period split at 65536 frames would show up here as blocks of 65536 and 22664.
  for (size_t n : collected->block_sizes) ASSERT_EQ(n, kPeriod);
}

// The worker is named for itself, not after the thread that built the stream.
TEST(AlsaStream, TheWorkerHasANameOfItsOwn) {
  AlsaTestEnv::get();
  auto name = std::make_shared<std::promise<std::string>>();
  auto once = std::make_shared<std::once_flag>();
  std::thread builder([&] {
    // On Linux a new thread inherits its creator's name, so a worker that never named itself would
    // report "some-capture".
    pthread_setname_np(pthread_self(), "some-capture");
    Result<InputStream> stream = build_input_stream(
        Device("dazo_s16"), {1, 44100, 441}, SampleFormat::I16,
        [name, once](const InputData&) {
          // The callback runs for each block, but a promise accepts a value only once; a second
          // set_value() would throw.
          std::call_once(*once, [&] {
            // Linux limits a thread name to 16 bytes, terminator included.
            char buf[16] = {};
            pthread_getname_np(pthread_self(), buf, sizeof buf);
            name->set_value(buf);
          });
        },
        nullptr);
    ASSERT_TRUE(stream.ok()) << stream.message();
    stream->start();
    auto seen = name->get_future();
    ASSERT_EQ(seen.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(seen.get(), "audio-input");
  });
  // A failed ASSERT in the lambda returns from the lambda alone, so the thread is still joined
  // here.
  builder.join();
}

}  // namespace
}  // namespace platform::audio
