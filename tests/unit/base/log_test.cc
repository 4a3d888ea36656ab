#include "platform/base/log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Standard error goes to a file for the life of the object.
class CapturedStderr {
 public:
  CapturedStderr() {
    char tmpl[] = "/tmp/dazo-log-XXXXXX";
    const int fd = ::mkstemp(tmpl);
    path_ = tmpl;
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~CapturedStderr() {
    restore();
    ::unlink(path_.c_str());
  }
  std::string text() {
    restore();
    std::ifstream in(path_);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  std::string path_;
  int saved_ = -1;
};

TEST(LogLine, WritesTagAndTextAsOneLine) {
  CapturedStderr err;
  platform::log_line("tray", "the tray icon is not shown: no host");
  platform::log_line("x", "");
  EXPECT_EQ(err.text(), "[tray] the tray icon is not shown: no host\n[x] \n");
}

TEST(LogLine, LinesFromThreadsNeverInterleave) {
  constexpr int kThreads = 8;
  constexpr int kLines = 200;
  CapturedStderr err;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      const std::string tag = "t" + std::to_string(t);
      const std::string text(3000, static_cast<char>('a' + t));
      for (int i = 0; i < kLines; ++i) platform::log_line(tag, text);
    });
  }
  for (auto& t : threads) t.join();
  std::istringstream lines(err.text());
  std::string line;
  int seen = 0;
  while (std::getline(lines, line)) {
    ASSERT_GE(line.size(), 5u);
    const int t = line[2] - '0';
    const std::string whole = "[t" + std::to_string(t) + "] " + std::string(3000, static_cast<char>('a' + t));
    ASSERT_TRUE(line == whole) << "broken line starting " << line.substr(0, 40);
    ++seen;
  }
  EXPECT_EQ(seen, kThreads * kLines);
}

}  // namespace
