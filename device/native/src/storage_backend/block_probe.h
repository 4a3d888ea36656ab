#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "device/native/src/storage_backend/storage_roots.h"

namespace dazo_device {

// What the kernel tells of one block device.
struct BlockInfo {
  std::string kernel_name;             // e.g. "sda1", "nvme0n1p2", "loop3"
  std::optional<uint64_t> size_bytes;  // the device's own size (a partition's, not its disk's)
  std::optional<std::string> label;    // file-system label from the by-label links
  bool is_usb = false;                 // its device-tree path runs through a USB component
  bool removable = false;              // the whole disk reports itself removable
  std::optional<bool> rotational;      // the whole disk's rotational attribute

  bool operator==(const BlockInfo&) const = default;
};

// Probes a device path (e.g. "/dev/sda1", or a link to it); nothing when it
// cannot be resolved in the kernel's block-device tree.
std::optional<BlockInfo> probe_block_device(std::string_view device,
                                            const StorageRoots& roots = StorageRoots{});

// A file's whole content as UTF-8 text, without white space at either end;
// nothing when it cannot be read or is not UTF-8.
std::optional<std::string> read_sysfs_trimmed(const std::filesystem::path& path);

}  // namespace dazo_device
