#include "platform/paths/open_without_links.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Both ways of opening (openat2, and the walk for older kernels) give the
// same answers: a link anywhere in the path is refused, nothing else is.
TEST(OpenWithoutLinks, ALinkAnywhereInThePathIsRefused) {
  std::string templ = (fs::temp_directory_path() / "no-links-XXXXXX").string();
  const fs::path root = fs::canonical(::mkdtemp(templ.data()));
  fs::create_directories(root / "dir" / "sub");
  std::ofstream(root / "dir" / "sub" / "f.txt") << "x";
  fs::create_directory_symlink(root / "dir", root / "dir-link");
  fs::create_symlink(root / "dir" / "sub" / "f.txt", root / "dir" / "sub" / "f-link");

  struct Row {
    std::string path;
    bool opens;
  };
  const std::vector<Row> rows = {
      {root.string() + "/dir/sub/f.txt", true},
      {root.string() + "//dir/./sub/f.txt", true},
      {root.string() + "/dir/sub", true},
      {root.string() + "/dir-link/sub/f.txt", false},  // a parent that is a link
      {root.string() + "/dir/sub/f-link", false},      // the last component a link
      {root.string() + "/dir/missing", false},
      {"relative/path", false},
  };
  for (auto open : {platform::paths::open_without_links, platform::paths::open_without_links_by_walk}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(row.path);
      int fd = open(row.path.c_str(), O_RDONLY);
      EXPECT_EQ(fd >= 0, row.opens) << std::strerror(errno);
      if (fd >= 0) {
        EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
        ::close(fd);
      }
    }
  }
  fs::remove_all(root);
}

}  // namespace
