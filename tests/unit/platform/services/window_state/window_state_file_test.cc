/*
 * Exercises reading and writing the window state file on a real file system, inside temporary
 * directories. Reads of awkward targets run in a bounded child process, so one that hangs or grows
 * shows as an empty result instead of stopping the test run. The write test puts something at the
 * temporary name first, then checks the outcome by reading the saved file back.
 */
#include "platform/services/window_state/window_state_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/state_file_faults.h"

namespace {

namespace fs = std::filesystem;
using platform::services::window_state::GeometryByLabel;
using platform::services::window_state::read_window_state;
using platform::services::window_state::WindowGeometry;
using platform::services::window_state::write_window_state;

// Owns a fresh directory for the life of the object and deletes it with its contents at the end.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable string.
    std::string pattern = (fs::temp_directory_path() / "window-state-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

const GeometryByLabel kMain{{"main", WindowGeometry{900, 640, 130, 90, false, true, false}}};
const std::string kMainText =
    R"({"main":{"width":900,"height":640,"x":130,"y":90,"maximized":false,"decorated":true,"fullscreen":false}})";

// The number of entries read, or empty when the read blocked or grew without end.
std::optional<int> entries_read_in_child(const fs::path& path) {
  return state_file_faults::exit_status_in_bounded_child(
      [&] { return static_cast<int>(read_window_state(path).size()); });
}

TEST(WindowStateFile, ReadsOnlyARegularFileWithinItsBound) {
  TempDir dir;
  write_file(dir.path() / "real.json", kMainText);
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir.path() / "directory");
  // The padding goes in right after the opening brace. The text stays valid JSON with its main
  // entry, so the zero entries expected below come from its 17 MiB and not from a syntax error.
  std::string large = kMainText;
  large.insert(1, R"("pad":")" + std::string(17 << 20, 'p') + R"(",)");
  write_file(dir.path() / "large.json", large);

  struct Case {
    const char* name;
    fs::path target;  // what the state file is a link to
    int entries;
  };
  std::vector<Case> cases = {
      {"a link to a regular file is followed", dir.path() / "real.json", 1},
      {"a directory", dir.path() / "directory", 0},
      {"a FIFO never blocks the start", dir.path() / "fifo", 0},
      {"a file past the bound", dir.path() / "large.json", 0},
  };
#if !defined(__SANITIZE_ADDRESS__)
  cases.push_back({"a device that never ends", "/dev/zero", 0});
#endif
  const fs::path file = dir.path() / ".window-state.json";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the link itself and leaves its target; create_symlink fails if the name is still
    // taken.
    fs::remove(file);
    fs::create_symlink(c.target, file);
    EXPECT_EQ(entries_read_in_child(file), std::optional<int>(c.entries));
  }
  SCOPED_TRACE("the state file itself a directory");
  fs::remove(file);
  fs::create_directory(file);
  EXPECT_EQ(entries_read_in_child(file), std::optional<int>(0));
}

TEST(WindowStateFile, ValuesOutsideTheIntegerRangeAreDropped) {
  TempDir dir;
  const fs::path file = dir.path() / ".window-state.json";
  // The width is 2^32 + 100 and x is one below the smallest 32-bit int; cut to 32 bits they would
  // turn into 100 and 2147483647. Both are read as 0, while height and y beside them survive.
  write_file(file, R"({"main":{"width":4294967396,"height":600,"x":-2147483649,"y":5}})");
  const GeometryByLabel read = read_window_state(file);
  ASSERT_EQ(read.count("main"), 1u);
  const WindowGeometry& g = read.at("main");
  EXPECT_EQ(g.width, 0);
  EXPECT_EQ(g.height, 600);
  EXPECT_EQ(g.x, 0);
  EXPECT_EQ(g.y, 5);
}

TEST(WindowStateFile, WritesANewFileWhateverIsPlantedAtTheTemporaryName) {
  for (const auto& c : state_file_faults::plants()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path file = dir.path() / ".window-state.json";
    const fs::path victim = dir.path() / "victim";
    write_file(victim, "keep me");
    c.plant(file.string() + ".tmp", victim);

    EXPECT_TRUE(write_window_state(file, kMain));
    // Would differ if the write had gone through a planted link to the victim.
    EXPECT_EQ(read_file(victim), "keep me");
    EXPECT_FALSE(fs::exists(victim.string() + ".new"));
    // The final name must hold a file of its own, and the temporary name must be gone once the
    // write has succeeded.
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
    const GeometryByLabel read = read_window_state(file);
    ASSERT_EQ(read.count("main"), 1u);
    EXPECT_EQ(read.at("main").width, 900);
    EXPECT_EQ(read.at("main").x, 130);
  }
}

}  // namespace
