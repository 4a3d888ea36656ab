#pragma once

#include <memory>

#include "platform/ipc/record_queue.h"

typedef struct _GInputStream GInputStream;

namespace platform::webview {

// A GInputStream over a record queue, for a scheme response that stays open:
// each read the engine starts is answered as soon as records are there, on
// the main thread. It ends when the queue closes; the engine cancelling a read
// (the document went away) closes the queue. Returns a new reference.
GInputStream* record_body_stream_new(std::shared_ptr<ipc::RecordQueue> queue);

}  // namespace platform::webview
