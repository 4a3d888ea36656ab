// Mount table text: the unescaping and the line parser, on any bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "device/native/src/storage_backend/mount_table.h"
#include "device/native/src/storage_backend/volume.h"
#include "device/native/src/storage_backend/volume_listing.h"
#include "platform/base/text.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dazo_device;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // Any bytes: no crash, and an escape never grows the text.
  const std::string unescaped = unescape_mount_text(bytes);
  check(unescaped.size() <= bytes.size());
  if (bytes.find('\\') == std::string_view::npos) check(unescaped == bytes);

  // The listing only ever parses UTF-8 text.
  if (!platform::is_valid_utf8(bytes)) return 0;
  check(platform::is_valid_utf8(unescaped));
  for (std::string_view line : platform::split_lines(bytes)) {
    check(line.find('\n') == std::string_view::npos);
    std::optional<MountEntry> entry = parse_mount_line(line);
    if (!entry) continue;
    check(!entry->fs_type.empty() && !entry->options.empty());
    // What the page would receive must serialize (nlohmann refuses invalid UTF-8).
    Volume volume;
    volume.id = entry->device;
    volume.mount_path = entry->mount_point;
    volume.label = label_from_mount_point(entry->mount_point);
    volume.writable = options_writable(entry->options);
    if (is_network_fs_type(entry->fs_type)) volume.transport = entry->fs_type;
    check(!volume.label.empty() || entry->mount_point.empty());
    (void)volume_to_json(volume).dump();
  }
  return 0;
}
