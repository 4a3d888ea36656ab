#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "device/native/src/storage_backend/storage_roots.h"

namespace dazo_test {

// A copy of a storage fixture tree (tests/support/fixtures/storage/<name>) in a fresh
// directory under /tmp, so that no component of the checkout's own path can
// look like a USB device. The mount table's "/dev/..." paths resolve inside it.
class StorageFixture {
 public:
  explicit StorageFixture(const std::string& name) {
    char tmpl[] = "/tmp/dazo-storage-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) std::abort();
    root_ = tmpl;
    std::filesystem::copy(
        std::filesystem::path(DAZO_SOURCE_DIR) / "tests/support/fixtures/storage" / name, root_,
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
  }
  ~StorageFixture() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  StorageFixture(const StorageFixture&) = delete;
  StorageFixture& operator=(const StorageFixture&) = delete;

  const std::filesystem::path& root() const { return root_; }

  dazo_device::StorageRoots roots() const {
    dazo_device::StorageRoots r;
    r.mount_table = root_ / "mounts";
    r.block_class = root_ / "sys/class/block";
    r.disk_by_label = root_ / "dev/disk/by-label";
    r.device_prefix = root_.string();
    return r;
  }

 private:
  std::filesystem::path root_;
};

}  // namespace dazo_test
