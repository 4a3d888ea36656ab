#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "platform/base/result.h"

namespace platform {

// Replaces `file` whole with `bytes`: written to `temporary` (a new file, so a
// link or file planted under that name is never written through), flushed to
// disk, renamed over `file`, and the directory flushed so the rename lasts.
// A failed write leaves `file` as it was and the partial temporary file in
// place; the error is the operating system's text.
Status write_file_atomically(const std::filesystem::path& file, const std::filesystem::path& temporary,
                             std::string_view bytes, mode_t mode);

}  // namespace platform
