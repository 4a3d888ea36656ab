#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "src/desktop_sync/sidecar_program.h"
#include "src/desktop_sync/utf8_text.h"

namespace {

using dazo_desktop::desktop_sync::lossy_utf8;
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

TEST(SidecarPath, LossyTextReplacesEachIllFormedSubpart) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"plain \xC3\xA9", "plain \xC3\xA9"},
      {"cut \xE2\x82", "cut " + fffd},                  // one truncated sequence
      {"\xF0\x80\x80", fffd + fffd + fffd},             // overlong: each byte alone
      {"\xED\xA0\x80", fffd + fffd + fffd},             // surrogate
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // past U+10FFFF
      {"a\xC3(b", "a" + fffd + "(b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(lossy_utf8(c.bytes), c.text);
  }
}

}  // namespace
