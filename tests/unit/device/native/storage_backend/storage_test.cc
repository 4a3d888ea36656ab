// The storage volume listing: mount table text rules, block-device probing
// and the whole listing, on fixture trees shaped like /proc, /sys and /dev.

#include <gtest/gtest.h>

#include <fstream>

#include "device/native/src/storage_backend/block_probe.h"
#include "device/native/src/storage_backend/mount_table.h"
#include "device/native/src/storage_backend/volume_listing.h"
#include "tests/support/storage_fixture.h"

namespace dazo_device {
namespace {

using dazo_test::StorageFixture;

}  // namespace

void PrintTo(const BlockInfo& b, std::ostream* os) {
  *os << "{" << b.kernel_name << ", size " << (b.size_bytes ? std::to_string(*b.size_bytes) : "-")
      << ", label " << b.label.value_or("-") << ", usb " << b.is_usb << ", removable " << b.removable
      << ", rotational " << (b.rotational ? std::to_string(*b.rotational) : "-") << "}";
}

namespace {

TEST(UnescapeMountText, ReplacesOnlyWellFormedEscapes) {
  struct Case {
    const char* in;
    std::string out;
  };
  const Case cases[] = {
      {R"(My\040Disk)", "My Disk"},
      {R"(\x41)", "A"},
      {R"(\101)", "A"},
      {R"(\x4a\x4A)", "JJ"},
      {R"(\400)", R"(\400)"},             // above 377 octal
      {R"(ab\x4)", R"(ab\x4)"},           // hex escape cut short at the end
      {R"(\x4g)", R"(\x4g)"},             // not hex
      {R"(\xZZ\040)", "\\xZZ "},          // a failed escape does not swallow the next one
      {R"(\\040)", "\\ "},                // the second backslash starts the escape
      {R"(tail\)", R"(tail\)"},           // backslash at the very end
      {R"(\04)", R"(\04)"},               // too few digits
      {R"(\+12)", "\n"},                  // "+" and two octal digits, as a number parser reads them
      {R"(\x+f)", "\x0f"},                // "+" and one hex digit
      {R"(\-12)", R"(\-12)"},             // no sign but "+"
      {R"(\xe9t\351)", "\u00e9t\u00e9"},  // codes from 0x80 up are written as two-byte UTF-8
      {R"(\000)", std::string("\0", 1)},
      {"plain", "plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(unescape_mount_text(c.in), c.out);
  }
}

TEST(MountTable, Fields) {
  EXPECT_EQ(parse_mount_line(" \t/dev/sda1  /mnt/a\\040b\u3000ext4\u00a0rw 0 0 "),
            (MountEntry{"/dev/sda1", "/mnt/a b", "ext4", "rw"}));
  // The type and options are taken as they stand.
  EXPECT_EQ(parse_mount_line("a\\040 b\\040 c\\040 d\\040"), (MountEntry{"a ", "b ", "c\\040", "d\\040"}));
  EXPECT_FALSE(parse_mount_line("/dev/sda1 /mnt ext4").has_value());
  EXPECT_FALSE(parse_mount_line("").has_value());
}

TEST(MountTable, WritableAndNetworkRules) {
  EXPECT_TRUE(options_writable("rw,nosuid"));
  EXPECT_TRUE(options_writable("nosuid,rw"));
  EXPECT_FALSE(options_writable("ro,relatime"));
  EXPECT_FALSE(options_writable("rwx,rw=1,xrw"));
  EXPECT_FALSE(options_writable(""));
  for (const char* t : {"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs"}) EXPECT_TRUE(is_network_fs_type(t)) << t;
  for (const char* t : {"NFS", "nfs3", "smbfs", "fuse.sshfs2", "ext4", ""})
    EXPECT_FALSE(is_network_fs_type(t)) << t;
}

TEST(LabelFromMountPoint, LastComponentElseTheWholePath) {
  EXPECT_EQ(label_from_mount_point("/"), "/");
  EXPECT_EQ(label_from_mount_point("/media/user/My Disk"), "My Disk");
  EXPECT_EQ(label_from_mount_point("/mnt/usb/"), "usb");
  EXPECT_EQ(label_from_mount_point("/mnt/x/."), "x");
  EXPECT_EQ(label_from_mount_point("/mnt/.."), "/mnt/..");
  EXPECT_EQ(label_from_mount_point("//"), "//");
}

TEST(ReadSysfsTrimmed, TrimsUnicodeWhiteSpaceAndRefusesNonText) {
  StorageFixture fixture("machine");
  const auto path = fixture.root() / "attr";
  auto write = [&](const std::string& content) { std::ofstream(path, std::ios::binary) << content; };
  write(" \u3000 1\n\u00a0");
  EXPECT_EQ(read_sysfs_trimmed(path), "1");
  write("\xff\n");
  EXPECT_EQ(read_sysfs_trimmed(path), std::nullopt);
  write("");
  EXPECT_EQ(read_sysfs_trimmed(path), "");
  EXPECT_EQ(read_sysfs_trimmed(fixture.root() / "missing"), std::nullopt);
}

TEST(ProbeBlockDevice, ReadsThePartitionsOwnSizeAndTheDisksFlags) {
  StorageFixture fixture("machine");
  const StorageRoots roots = fixture.roots();
  struct Case {
    const char* device;
    std::optional<BlockInfo> expected;
  };
  const Case cases[] = {
      // A partition: own size (100 sectors, not the disk's 2000), the disk's flags.
      {"/dev/sda1", BlockInfo{"sda1", 51200, std::nullopt, false, false, true}},
      {"/dev/sdc1", BlockInfo{"sdc1", 32768, std::nullopt, true, true, true}},
      // Through a link; the by-label link names it, unescaped.
      {"/dev/disk/by-uuid/1111-2222", BlockInfo{"sda2", 256000, std::nullopt, false, false, true}},
      {"/dev/sdb1", BlockInfo{"sdb1", 153600, "My Disk", false, false, false}},
      // A whole device without a rotational attribute or a readable size.
      {"/dev/mapper/root", BlockInfo{"dm-0", std::nullopt, std::nullopt, false, false, std::nullopt}},
      {"/dev/sdz9", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    EXPECT_EQ(probe_block_device(c.device, roots), c.expected);
  }
  // A NUL inside the text must not probe the path before it.
  EXPECT_EQ(probe_block_device(std::string_view("/dev/sda1\0/x", 12), roots), std::nullopt);
}

constexpr const char* kMachineListing = R"([
  {"id":"/dev/sda2","kind":"internal","label":"/","mountPath":"/","capacityBytes":256000,"writable":true},
  {"id":"/dev/sda1","kind":"internal","label":"efi","mountPath":"/boot/efi","capacityBytes":51200,"writable":true},
  {"id":"/dev/disk/by-uuid/1111-2222","kind":"internal","label":"data","mountPath":"/srv/data",
   "capacityBytes":256000,"writable":false},
  {"id":"/dev/sdb1","kind":"ssd","label":"My Disk","mountPath":"/media/user/My Disk","capacityBytes":153600,
   "writable":true},
  {"id":"/dev/sdc1","kind":"usb","label":"Stick One","mountPath":"/media/user/Stick One","capacityBytes":32768,
   "writable":true,"transport":"usb"},
  {"id":"/dev/nvme0n1p1","kind":"ssd","label":"EFI","mountPath":"/efi","capacityBytes":524288,"writable":false,
   "transport":"nvme"},
  {"id":"/dev/mmcblk0p1","kind":"usb","label":"sd","mountPath":"/media/sd","capacityBytes":39424,"writable":true},
  {"id":"/dev/loop1","kind":"loop","label":"image","mountPath":"/mnt/image","capacityBytes":8192,"writable":false},
  {"id":"/dev/mapper/root","kind":"internal","label":"home","mountPath":"/home","writable":true},
  {"id":"server:/export/home","kind":"network","label":"nfs","mountPath":"/mnt/nfs","writable":true,
   "transport":"nfs4"},
  {"id":"//nas/music","kind":"network","label":"music","mountPath":"/mnt/music","writable":true,"transport":"cifs"},
  {"id":"/dev/sdz9","kind":"unknown","label":"gone","mountPath":"/mnt/gone","writable":true},
  {"id":"//nas/docs","kind":"network","label":"docs","mountPath":"/mnt/docs","writable":true,"transport":"smb3"},
  {"id":"me@host:/","kind":"network","label":"ssh","mountPath":"/mnt/ssh","writable":true,"transport":"fuse.sshfs"}
])";

// Skipped on the way: sysfs, proc, tmpfs and overlay (no "/dev/" device), the
// bind mount and the second mount of /dev/sdb1 (device already listed), the
// loop device and the share under /snap/, and the line of three fields.
TEST(ListStorageVolumes, ListsTheFixtureMachine) {
  StorageFixture fixture("machine");
  DeviceResult<std::vector<Volume>> volumes = list_storage_volumes(fixture.roots());
  ASSERT_TRUE(volumes.ok()) << volumes.error().message();
  EXPECT_EQ(volumes_to_json(*volumes).dump(), nlohmann::ordered_json::parse(kMachineListing).dump());
}

TEST(ListStorageVolumes, WithoutLabelLinksFallsBackToTheMountPoint) {
  StorageFixture fixture("machine");
  StorageRoots roots = fixture.roots();
  roots.disk_by_label = fixture.root() / "no-such-dir";
  DeviceResult<std::vector<Volume>> volumes = list_storage_volumes(roots);
  ASSERT_TRUE(volumes.ok());
  ASSERT_GT(volumes->size(), 5u);
  EXPECT_EQ((*volumes)[3].label, "My Disk");  // from "/media/user/My Disk"
  EXPECT_EQ((*volumes)[5].label, "efi");
}

TEST(ListStorageVolumes, AnUnreadableMountTableIsInternal) {
  StorageFixture fixture("machine");
  StorageRoots roots = fixture.roots();
  roots.mount_table = fixture.root() / "no-such-file";
  DeviceResult<std::vector<Volume>> missing = list_storage_volumes(roots);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), DeviceError::internal("No such file or directory"));

  std::ofstream(fixture.root() / "bad", std::ios::binary) << "/dev/sda1 /mnt/\xff ext4 rw 0 0\n";
  roots.mount_table = fixture.root() / "bad";
  DeviceResult<std::vector<Volume>> invalid = list_storage_volumes(roots);
  ASSERT_FALSE(invalid.ok());
  EXPECT_EQ(invalid.error().kind(), DeviceError::Kind::Internal);
}

}  // namespace
}  // namespace dazo_device
