#pragma once

#include <string>
#include <string_view>

namespace platform {

// Writes "[tag] text\n" to standard error in a single write(2), so lines from
// different threads never interleave.
void log_line(std::string_view tag, std::string_view text);

// The line log_line writes, without its newline.
std::string log_text(std::string_view tag, std::string_view text);

// Writes all of `bytes` to standard error, in one write(2) unless the kernel
// takes it in parts.
void write_to_stderr(std::string_view bytes);

}  // namespace platform
