#include "device/native/src/audio_capture/pcm_capture.h"

#include <pthread.h>

#include <chrono>
#include <future>
#include <system_error>

#include "device/native/src/audio_capture/capture_stream.h"
#include "device/native/src/audio_capture/device_choice.h"
#include "device/native/src/audio_capture/frame_layout.h"
#include "platform/audio/device.h"
#include "platform/base/text.h"

namespace dazo_device {

namespace audio = platform::audio;

namespace {

constexpr std::chrono::milliseconds kParkTimeout{250};

DeviceResult<audio::Device> choose_device(const PcmCaptureConfig& config) {
  const std::string_view wanted =
      config.device ? platform::trim_unicode_whitespace(*config.device) : std::string_view();
  if (selects_default_device(config.device, wanted)) return audio::default_input_device();

  platform::Result<std::vector<audio::Device>> listed = audio::input_devices();
  if (!listed) return DeviceError::internal(listed.message());
  std::vector<NamedInputDevice> named;
  for (const audio::Device& device : *listed) {
    if (std::optional<NamedInputDevice> n = named_input_device(device)) named.push_back(std::move(*n));
  }
  std::vector<std::string> names;
  names.reserve(named.size());
  for (const NamedInputDevice& n : named) names.push_back(n.name);
  std::optional<size_t> index = match_device_name(names, wanted);
  if (!index) return DeviceError::device_not_found(std::string(wanted));
  return std::move(named[*index].device);
}

}  // namespace

PcmCaptureHandle::PcmCaptureHandle(PcmStreamInfo info, std::shared_ptr<CaptureRun> running,
                                   std::thread thread)
    : info_(std::move(info)), running_(std::move(running)), thread_(std::move(thread)) {}

PcmCaptureHandle::PcmCaptureHandle(PcmCaptureHandle&& other) noexcept
    : info_(std::move(other.info_)), running_(std::move(other.running_)), thread_(std::move(other.thread_)) {
  other.thread_.reset();
}

PcmCaptureHandle& PcmCaptureHandle::operator=(PcmCaptureHandle&& other) noexcept {
  if (this != &other) {
    stop_pcm_capture(*this);
    info_ = std::move(other.info_);
    running_ = std::move(other.running_);
    thread_ = std::move(other.thread_);
    other.thread_.reset();
  }
  return *this;
}

PcmCaptureHandle::~PcmCaptureHandle() { stop_pcm_capture(*this); }

void stop_pcm_capture(PcmCaptureHandle& handle) {
  if (handle.running_) handle.running_->clear();
  if (handle.thread_) {
    if (handle.running_) handle.running_->wake();
    if (handle.thread_->joinable()) handle.thread_->join();
    handle.thread_.reset();
  }
  handle.running_.reset();
}

DeviceResult<PcmCaptureHandle> start_pcm_capture(PcmCaptureConfig config, FrameSink sink) {
  if (DeviceResult<void> checked = check_frame_duration(config.frame_ms); !checked) return checked.error();

  auto running = std::make_shared<CaptureRun>();
  std::promise<DeviceResult<PcmStreamInfo>> promise;
  std::future<DeviceResult<PcmStreamInfo>> reported = promise.get_future();
  CaptureReporter report = [promise = std::move(promise)](DeviceResult<PcmStreamInfo> r) mutable {
    promise.set_value(std::move(r));
  };

  std::thread thread;
  try {
    thread = std::thread(capture_thread_main, std::move(config), std::move(sink), running, std::move(report));
  } catch (const std::system_error& e) {
    return DeviceError::internal(e.code().message());
  }

  DeviceResult<PcmStreamInfo> result = reported.get();
  if (!result) {
    // The thread ends right after a failed report; joining it here also
    // drops the sink before the caller hears of the failure.
    thread.join();
    return std::move(result).error();
  }
  return PcmCaptureHandle(std::move(result).value(), std::move(running), std::move(thread));
}

void capture_thread_main(PcmCaptureConfig config, FrameSink sink, std::shared_ptr<CaptureRun> running,
                         CaptureReporter report) {
  pthread_setname_np(pthread_self(), "dazo-device-pcm");
  run_capture_thread(config, std::move(sink), running, report);
}

void run_capture_thread(const PcmCaptureConfig& config, FrameSink sink,
                        const std::shared_ptr<CaptureRun>& running, CaptureReporter& report) {
  DeviceResult<audio::Device> device = choose_device(config);
  if (!device) return report(std::move(device).error());

  platform::Result<audio::InputConfig> input = device->default_input_config();
  if (!input) return report(DeviceError::internal(input.message()));
  const uint16_t channels = config.channels != 0 ? config.channels : input->channels;
  DeviceResult<FrameLayout> layout = frame_layout(input->sample_rate, config.frame_ms, channels);
  if (!layout) return report(std::move(layout).error());

  auto shared_sink = std::make_shared<SharedSink>(std::move(sink));
  audio::StreamConfig stream_config{channels, input->sample_rate, layout->frames};
  DeviceResult<audio::InputStream> stream = build_capture_stream(*device, stream_config, input->format,
                                                                 layout->chunk_samples, shared_sink, running);
  if (!stream) {
    // Some devices refuse a fixed period; the frame size does not depend on it.
    stream_config.buffer_frames.reset();
    stream = build_capture_stream(*device, stream_config, input->format, layout->chunk_samples, shared_sink,
                                  running);
  }
  if (!stream) return report(std::move(stream).error());

  stream->start();
  report(PcmStreamInfo{device->name(), input->sample_rate, layout->frame_ms, channels});

  while (running->running()) running->park_for(kParkTimeout);
  stream->release();
}

}  // namespace dazo_device
