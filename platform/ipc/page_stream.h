#pragma once

#include <memory>
#include <string>

#include "platform/ipc/page.h"
#include "platform/ipc/record_queue.h"

namespace platform::ipc {

// One document's stream: what the shell sends to that document, as records on
// a bounded queue that the document's long-lived stream request reads.
class PageStream : public Receiver {
 public:
  PageStream(uint64_t page_id, std::string window_label, std::string token, QueueLimits limits = {});

  uint64_t page_id() const override { return page_id_; }
  std::string window_label() const override { return window_label_; }
  void deliver_channel_json(uint64_t channel_id, std::string json_text) override;
  void deliver_channel_raw(uint64_t channel_id, Bytes bytes) override;
  void deliver_event(uint64_t handler_id, std::string event_json_text) override;

  // The unguessable text that ties this document's requests to its stream.
  const std::string& token() const { return token_; }
  const std::shared_ptr<RecordQueue>& queue() const { return queue_; }
  // The document went away: the stream ends and its queue is freed.
  void end() { queue_->close(); }

 private:
  void note(RecordQueue::Pushed pushed);

  uint64_t page_id_;
  std::string window_label_;
  std::string token_;
  std::shared_ptr<RecordQueue> queue_;
};

// The request header in which the bridge names its document's token.
inline constexpr const char* kDocumentHeader = "X-Ipc-Document";
// The query parameter in which a call names it: a request with no header of
// its own needs no preflight, and a preflighted call cost a tenth more.
inline constexpr const char* kDocumentParameter = "document";

// 128 random bits from the kernel, as 32 hex digits.
std::string new_document_token();

}  // namespace platform::ipc
