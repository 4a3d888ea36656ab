/*
 * Checks how the sidecar's path follows from the executable's: the directory is kept and the last
 * component becomes dazo-sync, or the bare name stands alone when there is no directory to keep.
 * One test asks for the running binary, the other goes through a table.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "src/desktop_sync/sidecar_program.h"

namespace {

using dazo_desktop::desktop_sync::sidecar_program_for_executable;
using dazo_desktop::desktop_sync::sync_sidecar_path;

TEST(SidecarPath, IsBesideTheRunningExecutable) {
  const auto expected = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "dazo-sync";
  EXPECT_EQ(sync_sidecar_path(), expected.string());
}

TEST(SidecarPath, ForExecutablePaths) {
  struct Case {
    const char* name;
    std::string executable;
    std::string file;
    std::string display;
  };
  // "/dazo-desktop" keeps the root as its directory, while "/" names no file and falls back to the
  // bare name. In the last row the byte 0xff is shown as U+FFFD, the bytes EF BF BD.
  const Case cases[] = {
      {"nested", "/opt/dazo/dazo-desktop", "/opt/dazo/dazo-sync", "/opt/dazo/dazo-sync"},
      {"at the root", "/dazo-desktop", "/dazo-sync", "/dazo-sync"},
      {"unknown", "", "dazo-sync", "dazo-sync"},
      {"no directory", "dazo-desktop", "dazo-sync", "dazo-sync"},
      {"root itself", "/", "dazo-sync", "dazo-sync"},
      // Exec gets the real bytes; only the text shown is repaired.
      {"not UTF-8", "/opt/d\xffo/dazo-desktop", "/opt/d\xffo/dazo-sync", "/opt/d\xEF\xBF\xBDo/dazo-sync"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto program = sidecar_program_for_executable(c.executable);
    EXPECT_EQ(program.file, c.file);
    EXPECT_EQ(program.display, c.display);
  }
}

}  // namespace
