/*
 * Sends lines around the length limit through a pipe and checks that LineReader refuses the long
 * ones, carries on with the next line and then reports the end of input.
 */
#include "src/desktop_sync/line_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/base/unique_fd.h"

namespace {

using dazo_desktop::desktop_sync::LineReader;

TEST(LineReader, ALinePastTheBoundIsRefusedAndTheNextOneRead) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  platform::UniqueFd read_end(fds[0]);
  const std::string too_long(LineReader::kMaxLine + 1, 'x');
  // With its line feed this line is exactly kMaxLine bytes, the longest one tried that must still
  // be accepted.
  const std::string longest(LineReader::kMaxLine - 1, 'z');
  // The text is about 48 MiB, far more than a pipe holds, so it has to be written while the reader
  // drains it.
  std::thread writer([fd = fds[1], &too_long, &longest] {
    const std::string all = too_long + "\nshort\n" + longest + "\n" + too_long;
    // A write to a pipe may take only part of the data, so the loop goes on with what is left.
    for (std::string_view rest = all; !rest.empty();) {
      const ssize_t n = ::write(fd, rest.data(), rest.size());
      if (n <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    ::close(fd);
  });
  LineReader reader(read_end.get());
  auto first = reader.next_line();
  ASSERT_FALSE(first.ok()) << "a line of " << (first.ok() && *first ? (*first)->size() : 0) << " bytes";
  EXPECT_EQ(first.message(), "a line of output is longer than 16 MiB");
  EXPECT_TRUE(reader.line_too_long());

  auto second = reader.next_line();
  ASSERT_TRUE(second.ok()) << second.message();
  EXPECT_EQ(*second, std::optional<std::string>("short\n"));
  EXPECT_FALSE(reader.line_too_long());
  auto third = reader.next_line();
  ASSERT_TRUE(third.ok()) << third.message();
  EXPECT_EQ(third->value_or("").size(), longest.size() + 1);

  EXPECT_FALSE(reader.next_line().ok()) << "the last line, without its line feed, is also bounded";
  auto end = reader.next_line();
  ASSERT_TRUE(end.ok()) << end.message();
  // The end of input is a success without a line, which tells it apart from a refused line.
  EXPECT_EQ(*end, std::nullopt);
  writer.join();
}

}  // namespace
