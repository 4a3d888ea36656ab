#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/base/unique_fd.h"
#include "platform/ipc/page.h"
#include "src/state/desktop.h"

namespace dazo_desktop::links {

inline constexpr const char* kNotOpenedText = "DAZO can only read files you opened with it";
inline constexpr const char* kNotFileUrlText = "not a file URL";

// A file the page may read, open for reading, with its size when opened.
struct OpenedFile {
  platform::UniqueFd fd;
  std::uint64_t size = 0;
};

// Opens a file the user opened with the shell, named by its path or its file
// address; any other file is refused without saying which check failed.
platform::Result<OpenedFile> open_opened_file(state::Desktop& desktop, std::string_view path);

// The bytes of a file the user opened with the shell, named by its path or its
// file address; any other file is refused without saying which check failed.
platform::Result<platform::ipc::Bytes> read_opened_file(state::Desktop& desktop, std::string_view path);

}  // namespace dazo_desktop::links
