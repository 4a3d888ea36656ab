/*
 * Runs save_prefs on real directories and then inspects what is on disk: the text, the names
 * present, the directory modes and the temporary file. A save has to replace the whole file or
 * leave the old bytes as they were. Failures are provoked by a directory at the temporary name, by
 * text that is not UTF-8 and by a file size limit in a forked child.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "src/state/prefs.h"
#include "tests/support/state_file_faults.h"
#include "tests/unit/src/state/test_support.h"

namespace {

namespace fs = std::filesystem;
using dazo_desktop::state::load_prefs;
using dazo_desktop::state::Prefs;
using dazo_desktop::state::prefs_to_json;
using dazo_desktop::state::save_prefs;
using dazo_desktop::state::temp_save_path;

const Prefs kBoth{"dark", "/inbox"};
// Differs from the saved records in its theme and has an extra key, so old and new content cannot
// be confused. A save does not carry the extra key over.
const std::string kOld = R"({"theme":"light","window":{"w":800}})";

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// The umask belongs to the whole process, so the destructor puts the old one back, even when a
// failed ASSERT leaves the test early.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

TEST(SavePrefs, CreatesMissingDirectoriesUnderTheUmask) {
  dazo_test::TempDir dir;
  ScopedUmask mask(027);
  const fs::path path = dir.path() / "config" / "app.id" / "desktop.json";
  ASSERT_TRUE(save_prefs(path, kBoth).ok());

  EXPECT_EQ(dazo_test::read_file(path), *prefs_to_json(kBoth));
  EXPECT_EQ(names_in(path.parent_path()), std::set<std::string>{"desktop.json"});
  for (const fs::path& made : {dir.path() / "config", path.parent_path()}) {
    struct stat st {};
    ASSERT_EQ(::stat(made.c_str(), &st), 0);
    // Directories asked for with 0777 under umask 027 come out as 0777 & ~027 = 0750. Masking with
    // 07777 also compares the set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0750u) << made;
  }
}

TEST(SavePrefs, ReplacesTheFileAndAStaleTempFile) {
  dazo_test::TempDir dir;
  const fs::path path = dir.path() / "desktop.json";
  dazo_test::write_file(path, kOld);
  // A longer leftover of a failed save must not show through the new text.
  dazo_test::write_file(temp_save_path(path), std::string(4096, 'x'));

  const Prefs dark{"dark", std::nullopt};
  ASSERT_TRUE(save_prefs(path, dark).ok());
  EXPECT_EQ(dazo_test::read_file(path), "{\n  \"theme\": \"dark\",\n  \"last_path\": null\n}");
  EXPECT_EQ(load_prefs(path), dark);
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"desktop.json"});

  // Saving the same record again still rewrites the file.
  dazo_test::write_file(path, kOld);
  // The file was changed behind the last save. A save that skipped a record equal to the one it
  // wrote before would leave the light theme here.
  ASSERT_TRUE(save_prefs(path, dark).ok());
  EXPECT_EQ(load_prefs(path), dark);
}

TEST(SavePrefs, FailedWritesLeaveTheFileUnchanged) {
  dazo_test::TempDir dir;
  const fs::path path = dir.path() / "desktop.json";

  {
    SCOPED_TRACE("temporary file cannot be opened");
    dazo_test::write_file(path, kOld);
    fs::create_directory(temp_save_path(path));
    auto saved = save_prefs(path, kBoth);
    ASSERT_FALSE(saved.ok());
    // A directory at the temporary name is never removed or written into.
    EXPECT_EQ(saved.message(), "cannot open " + temp_save_path(path).string() + ": File exists");
    EXPECT_EQ(dazo_test::read_file(path), kOld);
    EXPECT_TRUE(fs::is_directory(temp_save_path(path)));
    // The steps below need this name free: one expects nothing there, the next writes a file
    // there.
    fs::remove(temp_save_path(path));
  }
  {
    SCOPED_TRACE("text cannot be written as JSON");
    EXPECT_FALSE(save_prefs(path, Prefs{"\xFF", std::nullopt}).ok());
    EXPECT_EQ(dazo_test::read_file(path), kOld);
    EXPECT_FALSE(fs::exists(temp_save_path(path)));
  }
  {
    SCOPED_TRACE("write stops part way");
    // The size limit and the signal setting apply to a whole process, so they are set in a child
    // and cannot disturb the later saves here.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      // Writing past 8 bytes raises SIGXFSZ, which would kill the child; with the signal ignored,
      // the write fails with an error that save_prefs can report. The child exits with 0 when the
      // save failed, as expected.
      struct rlimit limit {
        8, 8
      };
      ::setrlimit(RLIMIT_FSIZE, &limit);
      ::_exit(save_prefs(path, kBoth).ok() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(dazo_test::read_file(path), kOld);
    // The partial text stays behind, cut at the limit: the brace, the line feed, two spaces, the
    // quote and "the" make 8 bytes.
    EXPECT_EQ(dazo_test::read_file(temp_save_path(path)), prefs_to_json(kBoth)->substr(0, 8));

    ASSERT_TRUE(save_prefs(path, kBoth).ok());  // the next save recovers
    EXPECT_EQ(load_prefs(path), kBoth);
    EXPECT_FALSE(fs::exists(temp_save_path(path)));
  }
}

TEST(SavePrefs, NeverWritesThroughWhatIsPlantedAtTheTemporaryName) {
  for (const auto& c : state_file_faults::plants()) {
    SCOPED_TRACE(c.name);
    dazo_test::TempDir dir;
    const fs::path path = dir.path() / "desktop.json";
    const fs::path victim = dir.path() / "victim";
    dazo_test::write_file(victim, "keep me");
    c.plant(temp_save_path(path), victim);

    ASSERT_TRUE(save_prefs(path, kBoth).ok());
    EXPECT_EQ(dazo_test::read_file(victim), "keep me");
    EXPECT_FALSE(fs::exists(victim.string() + ".new"));
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(load_prefs(path), kBoth);
    // The full listing shows that the planted entry is gone from the temporary name as well.
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"desktop.json", "victim"}));
  }
}

}  // namespace
