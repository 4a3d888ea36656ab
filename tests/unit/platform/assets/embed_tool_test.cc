// The embedder runs at build time; a file it cannot embed must stop the build
// with a message naming the file.
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// Runs the embedder as a child process on files in a fresh temporary directory and checks its exit
// code, error text and generated source. write() prepares the inputs, embed() runs the tool and
// returns a ToolRun, and TearDown() deletes a fixed list of names. status is -1 when the tool did
// not exit normally, and generated is empty when out.cc could not be read.
struct ToolRun {
  int status = -1;
  std::string err;
  std::string generated;
};

class EmbedTool : public ::testing::Test {
 protected:
  void SetUp() override {
    gchar* dir = g_dir_make_tmp("embed-tool-XXXXXX", nullptr);
    ASSERT_NE(dir, nullptr);
    dir_ = dir;
    g_free(dir);
    g_mkdir(path("in").c_str(), 0700);
    g_mkdir(path("in/sub").c_str(), 0700);
  }
  void TearDown() override {
    // g_rmdir() removes only empty directories, so a test that writes a file under a new name has
    // to add it here. Removing a name that was never created fails without effect.
    for (const char* f : {"in/a.js", "in/locked.js", "in/page.html", "out.h", "out.cc"})
      g_remove(path(f).c_str());
    g_rmdir(path("in/sub").c_str());
    g_rmdir(path("in").c_str());
    g_rmdir(dir_.c_str());
  }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // The temporary stream is flushed and closed at the end of the statement, so the tool finds the
  // complete file.
  void write(const std::string& name, const std::string& text) { std::ofstream(path(name)) << text; }

  ToolRun embed(const std::vector<std::string>& files) {
    std::vector<std::string> args = {EMBED_ASSETS_TOOL, "assets",      "--namespace", "ns",
                                     "--function",      "fn",          "--dir",       path("in"),
                                     "--header",        path("out.h"), "--source",    path("out.cc")};
    args.insert(args.end(), files.begin(), files.end());
    std::vector<char*> argv;
    // argv points into the strings held by args, so it is filled only after the last insertion;
    // growing args later could move them. The null entry marks the end of the list for
    // g_spawn_sync().
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ToolRun run;
    gchar* err = nullptr;
    int wait_status = 0;
    EXPECT_TRUE(g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr,
                             nullptr, &err, &wait_status, nullptr));
    run.err = err ? err : "";
    g_free(err);
    // An exit code of 2 gives 2, while death by a signal gives -1.
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    gchar* generated = nullptr;
    if (g_file_get_contents(path("out.cc").c_str(), &generated, nullptr, nullptr)) run.generated = generated;
    g_free(generated);
    return run;
  }

  std::string dir_;
};

TEST_F(EmbedTool, RefusesFilesItCannotEmbed) {
  write("in/a.js", "1;\n");
  write("in/locked.js", "2;\n");
  g_chmod(path("in/locked.js").c_str(), 0);
  struct Case {
    const char* name;
    std::vector<std::string> files;
    std::string message;
  };
  std::vector<Case> cases = {
      {"missing", {"a.js", "gone.js"}, "cannot read " + path("in") + "/gone.js: No such file or directory"},
      {"directory", {"sub"}, "cannot read " + path("in") + "/sub: not a regular file"},
      {"outside the directory", {"../in/a.js"}, "not a path inside the directory: ../in/a.js"},
      {"absolute", {path("in/a.js")}, "not a path inside the directory"},
      {"dot segment", {"./a.js"}, "not a path inside the directory: ./a.js"},
      {"same key twice", {"a.js", "a.js"}, "file listed twice: a.js"},
      {"nothing", {}, "no files to embed"},
  };
  // Root reads any file whatever its mode, so the unreadable case needs a real user.
  if (geteuid() != 0) {
    cases.push_back(
        {"unreadable", {"locked.js"}, "cannot read " + path("in") + "/locked.js: Permission denied"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolRun run = embed(c.files);
    EXPECT_NE(run.status, 0);
    // Messages are matched as substrings, so a case may give only the part it cares about, as the
    // absolute path case does.
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // The cases share one directory, so an out.cc left by one run would also show up in the runs
    // after it.
    EXPECT_EQ(run.generated, "") << "no output is left behind";
  }
}

TEST_F(EmbedTool, EditedScriptGetsItsNewHash) {
  for (const char* text : {"first();\n", "second();\n"}) {
    SCOPED_TRACE(text);
    write("in/a.js", text);
    ToolRun run = embed({"a.js"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.generated.find(assets_test::glib_sha256_source(text)), std::string::npos);
    // Without this, the second round could read the first round's output if the tool wrote
    // nothing.
    g_remove(path("out.cc").c_str());
  }
}

TEST_F(EmbedTool, InlineScriptIsHashedAsTheParserSeesIt) {
  // The browser hashes the script's text after CR LF and lone CR became LF.
  write("in/page.html", "<p>x</p><script>a();\r\nb();\rc();</script>");
  // The script's 15 bytes shrink to 14 before hashing, since CR LF becomes a single LF.
  ToolRun run = embed({"page.html"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.generated.find(assets_test::glib_sha256_source("a();\nb();\nc();")), std::string::npos)
      << run.generated;
}

}  // namespace
