#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/unique_fd.h"
#include "platform/ipc/body_pace.h"

typedef struct _GInputStream GInputStream;

namespace platform::webview {

// A GInputStream of `length` bytes of a descriptor from its current offset,
// for a scheme response the page acknowledges as it reads. A few blocks are
// read ahead off the main thread; each read the engine starts is answered
// from them on the main thread, never beyond what the pace allows. Returns a
// new reference.
GInputStream* file_body_stream_new(UniqueFd fd, uint64_t length, std::shared_ptr<ipc::BodyPace> pace);

}  // namespace platform::webview
