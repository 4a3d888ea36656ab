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
inline constexpr const char* kNotRegularText = "DAZO can only read regular files";
inline constexpr const char* kTooBigText = "DAZO cannot read a file larger than 256 MiB";

// The most read_opened holds in memory at once; a streamed reply has no bound.
inline constexpr std::uint64_t kMaxReadBytes = std::uint64_t{256} << 20;

// A file the page may read, open for reading, with its size when opened.
struct OpenedFile {
  platform::UniqueFd fd;
  std::uint64_t size = 0;
};

// Opens a file the user opened with the shell, named by its path or its file
// address: only the very file that was opened (same device and inode), only
// a regular one, reached without following a link and without blocking. Any
// other file is refused without saying which check failed.
platform::Result<OpenedFile> open_opened_file(state::Desktop& desktop, std::string_view path);

// All bytes of an opened file, held whole; one larger than the bound is refused.
platform::Result<platform::ipc::Bytes> read_opened(OpenedFile& file);

platform::Result<platform::ipc::Bytes> read_opened_file(state::Desktop& desktop, std::string_view path);

}  // namespace dazo_desktop::links
