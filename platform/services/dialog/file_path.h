#pragma once

#include <string>
#include <utility>

#include "platform/base/result.h"

namespace platform::services::dialog {

// A chosen entry as a file dialog reports it: a local path, or an address for
// an entry the desktop can only name by URL (a place without a local mount).
struct FilePath {
  enum class Kind { kPath, kUrl };

  static FilePath path(std::string bytes) { return {Kind::kPath, std::move(bytes)}; }
  static FilePath url(std::string address) { return {Kind::kUrl, std::move(address)}; }

  Kind kind = Kind::kPath;
  // The path's bytes as the file system holds them (not always UTF-8), or the
  // address text.
  std::string value;
};

// The entry's local path: the path itself, or a file: address of this machine
// turned into one. Any other address has no local path.
Result<std::string> to_local_path(const FilePath& entry);

}  // namespace platform::services::dialog
