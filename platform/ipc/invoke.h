#pragma once

#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>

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

// Answers one call exactly once; callable from any thread.
class Responder {
 public:
  virtual ~Responder() = default;
  virtual void send_json(int status, std::string json_text) = 0;
  virtual void send_raw(Bytes bytes) = 0;
};

// One command call as delivered by the bridge.
class Invoke {
 public:
  Invoke(std::string command, Payload payload, std::shared_ptr<Page> page, std::shared_ptr<Responder> responder);

  const std::string& command() const { return command_; }
  const Payload& payload() const { return payload_; }
  const std::shared_ptr<Page>& page() const { return page_; }
  std::string window_label() const { return page_ ? page_->window_label() : std::string(); }

  // Later answers are ignored; the first one wins.
  void resolve(const nlohmann::json& value);
  void resolve(const nlohmann::ordered_json& value);
  void resolve_json_text(std::string json_text);
  void resolve_raw(Bytes bytes);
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
  std::shared_ptr<std::atomic<bool>> answered_;
};

// Status codes of the wire: a success and a rejection.
inline constexpr int kStatusOk = 200;
inline constexpr int kStatusRejected = 400;

// JSON text that never throws: invalid UTF-8 is replaced, not fatal.
std::string dump_json(const nlohmann::json& value);
std::string dump_json(const nlohmann::ordered_json& value);

}  // namespace platform::ipc
