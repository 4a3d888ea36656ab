#pragma once

#include <filesystem>
#include <string>

namespace dazo_device {

// Where the volume listing reads the system. The defaults are the live
// system; tests point them at a fixture tree.
struct StorageRoots {
  std::filesystem::path mount_table = "/proc/mounts";
  std::filesystem::path block_class = "/sys/class/block";
  std::filesystem::path disk_by_label = "/dev/disk/by-label";
  // Put in front of a mount table's device path before it is resolved; empty
  // on the live system.
  std::string device_prefix;
};

}  // namespace dazo_device
