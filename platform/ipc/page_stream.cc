/*
 * Turns each delivery for one document into a record on its bounded queue, tagged with its kind
 * and the channel or handler id. Pushes report whether the queue took the record, and note logs
 * when dropping begins. The document token that the stream carries is made here too, from kernel
 * randomness.
 */
#include "platform/ipc/page_stream.h"

#include <sys/random.h>

#include <cerrno>
#include <string>

#include "platform/base/fatal.h"
#include "platform/base/log.h"

namespace platform::ipc {

PageStream::PageStream(uint64_t page_id, std::string window_label, std::string token, QueueLimits limits)
    : page_id_(page_id),
      window_label_(std::move(window_label)),
      token_(std::move(token)),
      queue_(std::make_shared<RecordQueue>(limits)) {
  // Pushed in the constructor, before anyone else can hold the stream, so the token is ahead of
  // every message in the queue.
  note(queue_->push(RecordKind::Document, 0, token_));
}

void PageStream::note(RecordQueue::Pushed pushed) {
  if (pushed != RecordQueue::Pushed::DroppedFirst) return;
  // One line per episode: the page stopped reading (a blocked main thread, a
  // paused debugger) and everything sent meanwhile is lost until it catches up.
  log_line("ipc", "the page in window `" + window_label_ +
                      "` is not reading its messages: dropping them until it catches up (" +
                      std::to_string(queue_->limits().queued >> 10) + " KiB waiting)");
}

void PageStream::deliver_channel_json(uint64_t channel_id, std::string json_text) {
  note(queue_->push(RecordKind::ChannelJson, channel_id, std::move(json_text)));
}

void PageStream::deliver_channel_raw(uint64_t channel_id, Bytes bytes) {
  note(queue_->push(RecordKind::ChannelRaw, channel_id, std::move(bytes)));
}

void PageStream::deliver_event(uint64_t handler_id, std::string event_json_text) {
  note(queue_->push(RecordKind::Event, handler_id, std::move(event_json_text)));
}

std::string new_document_token() {
  unsigned char bits[16];
  size_t got = 0;
  while (got < sizeof bits) {
    ssize_t n = getrandom(bits + got, sizeof bits - got, 0);
    // A signal may interrupt the call before any byte arrives; the loop asks again for just the
    // bytes still needed.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fatal("no random bytes for a document token");
    got += static_cast<size_t>(n);
  }
  std::string token;
  // Two digits and the terminating NUL; the zero padding keeps a byte such as 0x0a at `0a`, so 16
  // bytes always give 32 digits.
  char hex[3];
  for (unsigned char b : bits) {
    std::snprintf(hex, sizeof hex, "%02x", b);
    token += hex;
  }
  return token;
}

}  // namespace platform::ipc
