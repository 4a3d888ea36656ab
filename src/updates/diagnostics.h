#pragma once

#include <string>
#include <string_view>

namespace dazo_desktop::updates {

// The only traces an update attempt leaves: one line each on standard error.
std::string check_failed_line(std::string_view error);
std::string found_line(std::string_view version, std::string_view running);
std::string verified_line(std::string_view version);
std::string refused_line(std::string_view version, std::string_view error);

// Writes `line` and a newline to standard error in one piece, under the
// stream's lock, so the lines of concurrent attempts never mix.
void write_diagnostic_line(std::string_view line);

}  // namespace dazo_desktop::updates
