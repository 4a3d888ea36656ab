#include "src/updates/diagnostics.h"

namespace dazo_desktop::updates {

std::string check_failed_text(std::string_view error) { return "update check failed: " + std::string(error); }

std::string found_text(std::string_view version, std::string_view running) {
  return "update " + std::string(version) + " found (running " + std::string(running) + ")";
}

std::string verified_text(std::string_view version) {
  return "update " + std::string(version) + " downloaded and verified; restart to apply";
}

std::string refused_text(std::string_view version, std::string_view error) {
  return "update " + std::string(version) + " refused: " + std::string(error);
}

}  // namespace dazo_desktop::updates
