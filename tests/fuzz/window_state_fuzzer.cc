// Any file content gives some windows' geometry, never a crash; what was read
// writes out to a file that reads back as the same geometry.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/services/window_state/window_state_file.h"

namespace ws = platform::services::window_state;

namespace {

bool same(const ws::WindowGeometry& a, const ws::WindowGeometry& b) {
  return a.width == b.width && a.height == b.height && a.x == b.x && a.y == b.y &&
         a.maximized == b.maximized && a.decorated == b.decorated && a.fullscreen == b.fullscreen;
}

bool same(const ws::GeometryByLabel& a, const ws::GeometryByLabel& b) {
  if (a.size() != b.size()) return false;
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
    if (i->first != j->first || !same(i->second, j->second)) return false;
  return true;
}

const std::filesystem::path& scratch() {
  static const std::filesystem::path dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "window-state-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return std::filesystem::path(pattern);
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = scratch() / ".window-state.json";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
  }
  const ws::GeometryByLabel read = ws::read_window_state(file);
  const auto again = scratch() / "again" / ".window-state.json";
  if (!ws::write_window_state(again, read)) std::abort();
  if (!same(ws::read_window_state(again), read)) std::abort();
  return 0;
}
