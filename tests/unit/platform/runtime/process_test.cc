// The process module on a real copy of a probe program, run as a child.
#include "platform/runtime/process.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Gives each test a fresh directory, in which run_probe starts a copy of the probe. The copy
// matters because some modes replace the program's own file.
class Process : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
    char tmpl[] = "/tmp/dazo-process-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Copies the probe to `name` in the test directory and runs it there.
  std::string run_probe(const std::string& name, std::vector<std::string> args) {
    const fs::path program = dir_ / name;
    // copy_file throws if the target exists, so a test that runs the probe again under the same
    // name must empty the directory first.
    fs::copy_file(PROCESS_PROBE, program);
    const std::string out = (dir_ / "report.txt").string();
    args.insert(args.begin(), {program.string(), out});
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must not change until the spawn has
    // returned.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    // An exec keeps the pid, so this one wait also covers the image the probe restarts into.
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path dir_;
};

TEST_F(Process, ProgramPathIsTheFileToStartAgain) {
  struct Case {
    const char* label;
    const char* file_name;
    const char* mode;
  };
  // Linux adds " (deleted)" to the /proc/self/exe target once the file is unlinked. A program
  // really named that way must keep its full name.
  const Case cases[] = {
      {"running file", "dazo", "path"},
      {"file replaced by an update", "dazo", "replace-path"},
      {"own name ends like an unlinked file", "dazo (deleted)", "path"},
      {"such a file replaced", "dazo (deleted)", "replace-path"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    EXPECT_EQ(run_probe(c.file_name, {c.mode}), (dir_ / c.file_name).string());
  }
}

TEST_F(Process, ExecAfterAnUpdateStartsTheNewFileWithTheSameArgumentsAndNoHeldDescriptors) {
  const std::string report = run_probe("dazo", {"replace-restart", "--flag", "two words", ""});
  const std::string program = (dir_ / "dazo").string();
  const std::string out = (dir_ / "report.txt").string();
  // The arguments come before the first "fd:" line, so this compares them in full, including the
  // one with a space and the empty last one.
  EXPECT_EQ(report.substr(0, report.find("fd:")),
            "arg:" + program + "\narg:" + out + "\narg:replace-restart\narg:--flag\narg:two words\narg:\n");
  // Finding descriptor 2 shows that the listing worked, which gives meaning to the absence of 57,
  // the descriptor the probe held open before its exec.
  EXPECT_NE(report.find("fd:2\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("fd:57\n"), std::string::npos) << report;
}

}  // namespace
