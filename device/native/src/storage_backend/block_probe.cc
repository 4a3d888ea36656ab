#include "device/native/src/storage_backend/block_probe.h"

#include <limits>
#include <system_error>

#include "device/native/src/storage_backend/file_text.h"
#include "device/native/src/storage_backend/mount_table.h"
#include "platform/base/text.h"

namespace dazo_device {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> canonical_path(const fs::path& path) {
  std::error_code ec;
  fs::path resolved = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  return resolved;
}

// Digits only, one leading "+" allowed, no overflow.
std::optional<uint64_t> parse_u64(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

bool runs_through_usb(const fs::path& device_dir) {
  for (const fs::path& component : device_dir) {
    const std::string& text = component.native();
    if (platform::is_valid_utf8(text) && text.starts_with("usb")) return true;
  }
  return false;
}

std::optional<uint64_t> size_in_bytes(const fs::path& device_dir) {
  std::optional<std::string> text = read_sysfs_trimmed(device_dir / "size");
  if (!text) return std::nullopt;
  std::optional<uint64_t> sectors = parse_u64(*text);
  // A count whose byte size would overflow is as unusable as garbage.
  if (!sectors || *sectors > std::numeric_limits<uint64_t>::max() / 512) return std::nullopt;
  return *sectors * 512;
}

std::optional<std::string> find_label(const fs::path& by_label, const fs::path& resolved_device) {
  std::error_code ec;
  fs::directory_iterator it(by_label, ec);
  if (ec) return std::nullopt;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::optional<fs::path> target = canonical_path(it->path());
    if (!target || *target != resolved_device) continue;
    return unescape_mount_text(platform::lossy_utf8(it->path().filename().native()));
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> read_sysfs_trimmed(const fs::path& path) {
  platform::Result<std::string> content = read_whole_file(path);
  if (!content || !platform::is_valid_utf8(*content)) return std::nullopt;
  return std::string(platform::trim_unicode_whitespace(*content));
}

std::optional<BlockInfo> probe_block_device(std::string_view device, const StorageRoots& roots) {
  // A path is handed to the system up to its first NUL; such a text names no device.
  if (device.find('\0') != std::string_view::npos) return std::nullopt;
  std::optional<fs::path> resolved = canonical_path(roots.device_prefix + std::string(device));
  if (!resolved) return std::nullopt;
  const std::string kernel_name = resolved->filename().native();
  if (kernel_name.empty() || !platform::is_valid_utf8(kernel_name)) return std::nullopt;

  std::optional<fs::path> device_dir = canonical_path(roots.block_class / kernel_name);
  if (!device_dir) return std::nullopt;
  fs::path disk_dir = *device_dir;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(*device_dir / "partition", ec))) {
    if (!device_dir->has_relative_path()) return std::nullopt;
    disk_dir = device_dir->parent_path();
  }

  BlockInfo info;
  info.kernel_name = kernel_name;
  info.is_usb = runs_through_usb(*device_dir);
  info.removable = read_sysfs_trimmed(disk_dir / "removable") == "1";
  if (std::optional<std::string> rotational = read_sysfs_trimmed(disk_dir / "queue" / "rotational")) {
    info.rotational = *rotational == "1";
  }
  info.size_bytes = size_in_bytes(*device_dir);
  info.label = find_label(roots.disk_by_label, *resolved);
  return info;
}

}  // namespace dazo_device
