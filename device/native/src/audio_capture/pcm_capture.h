#pragma once

#include <memory>
#include <optional>
#include <thread>

#include "device/native/src/audio_capture/capture_run.h"
#include "device/native/src/audio_capture/pcm_capture_types.h"
#include "device/plugin/device_error.h"
#include "platform/audio/unique_function.h"

namespace dazo_device {

// One running capture. Destroying it stops the capture and waits for its
// capture thread to end; after that the frame sink is never called again.
class PcmCaptureHandle {
 public:
  PcmCaptureHandle(PcmCaptureHandle&& other) noexcept;
  PcmCaptureHandle& operator=(PcmCaptureHandle&& other) noexcept;
  ~PcmCaptureHandle();

  const PcmStreamInfo& stream_info() const { return info_; }

 private:
  PcmCaptureHandle(PcmStreamInfo info, std::shared_ptr<CaptureRun> running, std::thread thread);
  friend DeviceResult<PcmCaptureHandle> start_pcm_capture(PcmCaptureConfig config, FrameSink sink);
  friend void stop_pcm_capture(PcmCaptureHandle& handle);

  PcmStreamInfo info_;
  std::shared_ptr<CaptureRun> running_;
  std::optional<std::thread> thread_;
};

// Starts a capture on its own "dazo-device-pcm" thread and waits until its
// device is open and streaming, or has failed. The sink receives every frame
// on the audio layer's worker thread; it is dropped when the capture ends or
// its start fails.
DeviceResult<PcmCaptureHandle> start_pcm_capture(PcmCaptureConfig config, FrameSink sink);

// Stops the capture and waits for its thread; a stopped handle stays stopped.
void stop_pcm_capture(PcmCaptureHandle& handle);

// What the capture thread reports to its starter, once.
using CaptureReporter = platform::audio::UniqueFunction<void(DeviceResult<PcmStreamInfo>)>;

// The capture thread's entry: names the thread and runs run_capture_thread.
void capture_thread_main(PcmCaptureConfig config, FrameSink sink, std::shared_ptr<CaptureRun> running,
                         CaptureReporter report);

// The capture thread's body: chooses the device and configuration, builds and
// starts the stream, reports, parks until stopped, then releases the stream.
void run_capture_thread(const PcmCaptureConfig& config, FrameSink sink,
                        const std::shared_ptr<CaptureRun>& running, CaptureReporter& report);

}  // namespace dazo_device
