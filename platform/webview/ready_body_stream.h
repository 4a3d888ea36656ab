#pragma once

#include <string>

#include "platform/ipc/page.h"

typedef struct _GInputStream GInputStream;

namespace platform::webview {

// A GInputStream over a body that is whole before the response starts. Its
// asynchronous reads answer at once, inside the call: the engine reads a body
// until the end, and a read that waited for the next main-loop turn would
// cost every reply two turns of the loop. Returns a new reference.
GInputStream* ready_body_stream_new(std::string body);
GInputStream* ready_body_stream_new(ipc::Bytes body);

}  // namespace platform::webview
