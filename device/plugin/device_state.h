#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "device/native/src/audio_capture/pcm_capture.h"
#include "device/plugin/domain.h"

namespace dazo_device {

// The device plugin's one state record. Every field sits behind one mutex:
// reach them through lock().
class DeviceState {
 public:
  struct Fields {
    // Configuration, fixed when the plugin is created.
    std::vector<Domain> enabled_domains;
    std::map<Permission, PermissionState> permissions;
    // Configuration: a surface without device support.
    bool unsupported_surface = false;
    // The running captures by lease id; dropping a handle stops its capture.
    std::map<std::string, PcmCaptureHandle> leases;
    // Incremented before each new lease id; never reset.
    uint64_t next_lease = 0;
  };

  // The fields, for as long as this guard lives.
  class Locked {
   public:
    Fields* operator->() { return fields_; }
    Fields& operator*() { return *fields_; }

   private:
    friend class DeviceState;
    Locked(std::mutex& mutex, Fields& fields) : lock_(mutex), fields_(&fields) {}
    std::unique_lock<std::mutex> lock_;
    Fields* fields_;
  };

  // This shell's configuration: only the media domain, a surface with device support.
  DeviceState() : DeviceState({Domain::Media}, false) {}
  DeviceState(std::vector<Domain> enabled_domains, bool unsupported_surface);

  DeviceState(const DeviceState&) = delete;
  DeviceState& operator=(const DeviceState&) = delete;

  Locked lock() { return Locked(mutex_, fields_); }

 private:
  std::mutex mutex_;
  Fields fields_;
};

}  // namespace dazo_device
