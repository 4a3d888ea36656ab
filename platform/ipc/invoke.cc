#include "platform/ipc/invoke.h"

#include <cerrno>
#include <cstring>

namespace platform::ipc {

void Responder::send_file(UniqueFd fd, uint64_t length) {
  Bytes bytes(length);
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return send_json(kStatusRejected, dump_json(nlohmann::json(std::strerror(errno))));
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  send_raw(std::move(bytes));
}

void Responder::send_records(std::shared_ptr<RecordQueue>) {
  send_json(kStatusRejected, dump_json(nlohmann::json("this request cannot carry a stream")));
}

Invoke::Invoke(std::string command, Payload payload, std::shared_ptr<Page> page,
               std::shared_ptr<Responder> responder, std::shared_ptr<Receiver> receiver)
    : command_(std::move(command)),
      payload_(std::move(payload)),
      page_(std::move(page)),
      responder_(std::move(responder)),
      receiver_(std::move(receiver)),
      answered_(std::make_shared<std::atomic<bool>>(false)) {}

bool Invoke::claim() { return !answered_->exchange(true); }

std::string dump_json(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
std::string dump_json(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void Invoke::resolve(const nlohmann::json& value) { resolve_json_text(dump_json(value)); }
void Invoke::resolve(const nlohmann::ordered_json& value) { resolve_json_text(dump_json(value)); }

void Invoke::resolve_json_text(std::string json_text) {
  if (claim() && responder_) responder_->send_json(kStatusOk, std::move(json_text));
}

void Invoke::resolve_raw(Bytes bytes) {
  if (claim() && responder_) responder_->send_raw(std::move(bytes));
}

void Invoke::resolve_file(UniqueFd fd, uint64_t length) {
  if (claim() && responder_) responder_->send_paced_file(std::move(fd), length);
}

void Invoke::reject(const std::string& text) { reject_value(nlohmann::json(text)); }

void Invoke::reject_value(const nlohmann::json& value) {
  if (claim() && responder_) responder_->send_json(kStatusRejected, dump_json(value));
}
void Invoke::reject_value(const nlohmann::ordered_json& value) {
  if (claim() && responder_) responder_->send_json(kStatusRejected, dump_json(value));
}

}  // namespace platform::ipc
