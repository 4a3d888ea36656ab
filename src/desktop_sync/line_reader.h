#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/base/result.h"

namespace dazo_desktop::desktop_sync {

// Reads text lines from a descriptor it does not own, through a buffer of
// kBufferSize bytes. A line (with its "\n") longer than kMaxLine is refused,
// so a writer that never ends its line cannot exhaust memory.
class LineReader {
 public:
  static constexpr std::size_t kBufferSize = 8192;
  static constexpr std::size_t kMaxLine = std::size_t{16} << 20;

  // discard: a non-blocking descriptor of the writer's (its standard error)
  // that is read away whenever the reader waits, or -1; it is not owned.
  explicit LineReader(int fd, int discard = -1) : fd_(fd), discard_(discard) {}

  // The next line with its "\n" (the last line may lack it), or empty at the
  // end of the output. A read error, a line that is not valid UTF-8 or one
  // longer than kMaxLine is an error carrying its text; after a line that
  // was too long the next call goes on after that line's end.
  platform::Result<std::optional<std::string>> next_line();
  // Whether the last error was a line longer than kMaxLine.
  bool line_too_long() const { return too_long_; }
  // With a non-blocking descriptor: whether the last error only means that
  // the pipe holds no whole line yet; the next call goes on with the part.
  bool waiting() const { return waiting_; }
  // The writer has ended (seen by its owner): what the pipe holds now is the
  // rest of the output, whoever else still holds it open.
  void writer_has_ended();

 private:
  // Like read(2); 0 also once the writer has ended and the pipe is empty.
  ssize_t read_some();

  int fd_;
  int discard_;
  bool writer_gone_ = false;
  bool skipping_ = false;  // inside a line that was too long
  bool too_long_ = false;
  bool waiting_ = false;
  std::string partial_;  // a line begun before the pipe ran dry
  char buffer_[kBufferSize];
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

}  // namespace dazo_desktop::desktop_sync
