/*
 * Gives the state tests a directory that removes itself, helpers that read and write files byte
 * for byte, and a readable form of Prefs for failure messages.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>

#include "src/state/prefs.h"

namespace dazo_test {

// A fresh directory under the system's temporary directory, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dazo-state-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and pattern
    // holds the real path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~TempDir() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would delete the directory while the other object still uses it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string read_file(const std::filesystem::path& path) {
  // A missing file reads as an empty string, with no failure reported.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace dazo_test

namespace dazo_desktop::state {

// GoogleTest finds this by argument-dependent lookup, so it has to be in the namespace of Prefs.
inline void PrintTo(const Prefs& prefs, std::ostream* out) {
  auto field = [&](const std::optional<std::string>& v) { *out << (v ? "\"" + *v + "\"" : "null"); };
  *out << "{theme: ";
  field(prefs.theme);
  *out << ", last_path: ";
  field(prefs.last_path);
  *out << "}";
}

}  // namespace dazo_desktop::state
