#pragma once

#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "platform/base/unique_fd.h"
#include "platform/ipc/page.h"

namespace platform::ipc {

// What the page sent: a JSON value (an object of arguments) or raw bytes.
class Payload {
 public:
  Payload() : value_(nlohmann::json::object()) {}
  explicit Payload(nlohmann::json json) : value_(std::move(json)) {}
  explicit Payload(Bytes raw) : value_(std::move(raw)) {}

  bool is_raw() const { return value_.index() == 1; }
  const nlohmann::json& json() const { return std::get<0>(value_); }
  const Bytes& raw() const { return std::get<1>(value_); }

 private:
  std::variant<nlohmann::json, Bytes> value_;
};

class RecordQueue;

// Answers one call exactly once; callable from any thread.
class Responder {
 public:
  virtual ~Responder() = default;
  virtual void send_json(int status, std::string json_text) = 0;
  virtual void send_raw(Bytes bytes) = 0;
  // `length` bytes of an open file from its current offset. This default reads
  // them whole; a responder that can stream them does so.
  virtual void send_file(UniqueFd fd, uint64_t length);
  // The same, for a page that acknowledges what it takes: a responder that
  // can paces the body by those acknowledgements.
  virtual void send_paced_file(UniqueFd fd, uint64_t length) { send_file(std::move(fd), length); }
  // A body that stays open and carries the queue's records as they come; only
  // the answer to a document's stream request can.
  virtual void send_records(std::shared_ptr<RecordQueue> queue);
};

// One command call as delivered by the bridge.
class Invoke {
 public:
  // `receiver` is the calling document's stream, when the call named it.
  Invoke(std::string command, Payload payload, std::shared_ptr<Page> page,
         std::shared_ptr<Responder> responder, std::shared_ptr<Receiver> receiver = nullptr);

  const std::string& command() const { return command_; }
  const Payload& payload() const { return payload_; }
  const std::shared_ptr<Page>& page() const { return page_; }
  // Where channel messages and events for the calling document go; null when
  // the call came from no document's bridge.
  const std::shared_ptr<Receiver>& receiver() const { return receiver_; }
  std::string window_label() const { return page_ ? page_->window_label() : std::string(); }

  // Later answers are ignored; the first one wins.
  void resolve(const nlohmann::json& value);
  void resolve(const nlohmann::ordered_json& value);
  void resolve_json_text(std::string json_text);
  void resolve_raw(Bytes bytes);
  // A raw reply read from the descriptor as the page takes it: `length` bytes
  // from its current offset, never held whole, paced by the page's
  // acknowledgements.
  void resolve_file(UniqueFd fd, uint64_t length);
  // Rejects with a JSON string holding the text.
  void reject(const std::string& text);
  void reject_value(const nlohmann::json& value);
  void reject_value(const nlohmann::ordered_json& value);
  bool answered() const { return answered_->load(); }

 private:
  bool claim();

  std::string command_;
  Payload payload_;
  std::shared_ptr<Page> page_;
  std::shared_ptr<Responder> responder_;
  std::shared_ptr<Receiver> receiver_;
  std::shared_ptr<std::atomic<bool>> answered_;
};

// Status codes of the wire: a success and a rejection.
inline constexpr int kStatusOk = 200;
inline constexpr int kStatusRejected = 400;

// JSON text that never throws: invalid UTF-8 is replaced, not fatal.
std::string dump_json(const nlohmann::json& value);
std::string dump_json(const nlohmann::ordered_json& value);

}  // namespace platform::ipc
