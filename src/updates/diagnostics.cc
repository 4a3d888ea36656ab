#include "src/updates/diagnostics.h"

#include <cstdio>

namespace dazo_desktop::updates {

std::string check_failed_line(std::string_view error) {
  return "[desktop] update check failed: " + std::string(error);
}

std::string found_line(std::string_view version, std::string_view running) {
  return "[desktop] update " + std::string(version) + " found (running " + std::string(running) + ")";
}

std::string verified_line(std::string_view version) {
  return "[desktop] update " + std::string(version) + " downloaded and verified; restart to apply";
}

std::string refused_line(std::string_view version, std::string_view error) {
  return "[desktop] update " + std::string(version) + " refused: " + std::string(error);
}

void write_diagnostic_line(std::string_view line) {
  std::string whole(line);
  whole += '\n';
  flockfile(stderr);
  std::fwrite(whole.data(), 1, whole.size(), stderr);
  std::fflush(stderr);
  funlockfile(stderr);
}

}  // namespace dazo_desktop::updates
