/*
 * Passes replies and errors through platform::ipc::answer and checks what comes out at the
 * responder. answered_with wraps a SentResponder in an Invoke, and the responder writes the
 * status, the body and a running count into a Sent that the test then reads.
 */
#include "platform/ipc/reply.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using platform::ipc::Bytes;
using platform::ipc::Invoke;
using platform::ipc::Payload;
using platform::ipc::Reply;

struct Sent {
  int status = 0;
  std::string json;
  Bytes raw;
  // Counts JSON and raw sends together, so a command answered twice shows up as 2.
  int answers = 0;
};

class SentResponder : public platform::ipc::Responder {
 public:
  explicit SentResponder(Sent& sent) : sent_(sent) {}
  void send_json(int status, std::string json_text) override {
    sent_.status = status;
    sent_.json = std::move(json_text);
    ++sent_.answers;
  }
  void send_raw(Bytes bytes) override {
    sent_.raw = std::move(bytes);
    ++sent_.answers;
  }

 private:
  // Refers to the caller's Sent, which must outlive the responder; answered_with declares it
  // before the Invoke, so it is destroyed after it.
  Sent& sent_;
};

Sent answered_with(platform::Result<Reply> result) {
  Sent sent;
  Invoke call("any_command", Payload(), nullptr, std::make_shared<SentResponder>(sent));
  platform::ipc::answer(call, std::move(result));
  return sent;
}

TEST(Answer, SendsEachReplyKindAsBuilt) {
  // ordered_json keeps insertion order, whereas plain json would sort alpha before zeta and hide a
  // lost order.
  nlohmann::ordered_json ordered;
  ordered["zeta"] = 1;
  ordered["alpha"] = 2;
  Sent kept = answered_with(ordered);
  EXPECT_EQ(kept.status, platform::ipc::kStatusOk);
  EXPECT_EQ(kept.json, R"({"zeta":1,"alpha":2})") << "an ordered reply keeps its key order";

  Sent null = answered_with(nlohmann::json());
  EXPECT_EQ(null.json, "null");

  Sent raw = answered_with(Bytes{0, 1, 255});
  EXPECT_EQ(raw.raw, (Bytes{0, 1, 255}));
  EXPECT_TRUE(raw.json.empty()) << "raw bytes are not wrapped in JSON";
  EXPECT_EQ(raw.answers, 1);
}

TEST(Answer, RejectsWithTheErrorTextAsAJsonString) {
  Sent refused = answered_with(platform::make_error("missing \"path\""));
  EXPECT_EQ(refused.status, platform::ipc::kStatusRejected);
  // The error text is sent as a JSON string, so its inner quotes arrive escaped.
  EXPECT_EQ(refused.json, R"("missing \"path\"")");
  EXPECT_EQ(refused.answers, 1);

  // A body's narrower result reaches the answer with its error intact.
  platform::Result<nlohmann::json> narrow = platform::make_error("no sidecar");
  Sent converted = answered_with(std::move(narrow));
  EXPECT_EQ(converted.status, platform::ipc::kStatusRejected);
  EXPECT_EQ(converted.json, R"("no sidecar")");
}

}  // namespace
