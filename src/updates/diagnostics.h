#pragma once

#include <string>
#include <string_view>

namespace dazo_desktop::updates {

// The only traces an update attempt leaves: one line each on standard error,
// written by platform::log_line under this tag.
inline constexpr std::string_view kUpdateLogTag = "desktop";
std::string check_failed_text(std::string_view error);
std::string found_text(std::string_view version, std::string_view running);
std::string verified_text(std::string_view version);
std::string refused_text(std::string_view version, std::string_view error);

}  // namespace dazo_desktop::updates
