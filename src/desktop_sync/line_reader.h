#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/base/result.h"

namespace dazo_desktop::desktop_sync {

// Reads text lines from a descriptor it does not own, through a buffer of
// kBufferSize bytes.
class LineReader {
 public:
  static constexpr std::size_t kBufferSize = 8192;

  explicit LineReader(int fd) : fd_(fd) {}

  // The next line with its "\n" (the last line may lack it), or empty at the
  // end of the output. A read error, or a line that is not valid UTF-8, is an
  // error carrying its text.
  platform::Result<std::optional<std::string>> next_line();

 private:
  int fd_;
  char buffer_[kBufferSize];
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

}  // namespace dazo_desktop::desktop_sync
