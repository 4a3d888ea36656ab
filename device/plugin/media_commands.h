#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "device/native/src/audio_capture/pcm_capture_types.h"
#include "device/plugin/device_error.h"
#include "device/plugin/device_state.h"

namespace dazo_device {

// The answer of a started capture.
struct PcmStartReply {
  std::string lease_id;
  std::string device;
  uint32_t sample_rate = 0;
  uint16_t channels = 0;
  uint32_t frame_ms = 0;

  // {"leaseId","device","sampleRate","channels","frameMs"}, in that order.
  nlohmann::ordered_json to_json() const;
};

// Starts a capture streaming to on_frame and stores it as a new lease. Holds
// the state lock from the gates until the device is open and the lease stored.
// frame_ms absent: 10 ms.
DeviceResult<PcmStartReply> media_start_pcm(DeviceState& state, std::optional<std::string> device,
                                            std::optional<uint32_t> frame_ms, FrameSink on_frame);

// Ends a lease, if it runs. Returns once its capture thread has ended, so no
// frame of it is sent afterwards. The page is answered null in every case.
void media_stop_pcm(DeviceState& state, const std::string& lease_id);

// The page-load body: ends every lease. The counter is kept.
void end_all_leases(DeviceState& state);

}  // namespace dazo_device
