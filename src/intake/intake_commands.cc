#include "src/intake/intake_commands.h"

#include "platform/ipc/args.h"

namespace dazo_desktop::intake {

namespace {

using platform::app::App;
using platform::ipc::Args;
using platform::ipc::Invoke;
using platform::ipc::Reply;

// {"items":[],"group_path":null}, in that order.
nlohmann::ordered_json empty_queue_reply() {
  nlohmann::ordered_json reply;
  reply["items"] = nlohmann::ordered_json::array();
  reply["group_path"] = nullptr;
  return reply;
}

platform::Result<Reply> intake_drain_queue(App&, const Invoke&) { return empty_queue_reply(); }

platform::Result<Reply> intake_mark_posted(App&, const Invoke& call) {
  if (auto id = Args(call).text("id"); !id) return id.error();
  return nlohmann::json();
}

platform::Result<Reply> intake_read_bearer(App&, const Invoke&) { return nlohmann::json(); }

platform::Result<Reply> intake_store_bearer(App&, const Invoke& call) {
  // The token is the page's own and goes no further than this call.
  Args args(call);
  if (auto token = args.text("token"); !token) return token.error();
  if (auto capture = args.optional_text("captureUrl"); !capture) return capture.error();
  return nlohmann::json();
}

platform::Result<Reply> intake_write_config(App&, const Invoke& call) {
  if (auto capture = Args(call).text("captureUrl"); !capture) return capture.error();
  return nlohmann::json();
}

constexpr IntakeCommand kCommands[] = {
    {.name = "intake_drain_queue", .body = intake_drain_queue},
    {.name = "intake_mark_posted", .body = intake_mark_posted},
    {.name = "intake_read_bearer", .body = intake_read_bearer},
    {.name = "intake_store_bearer", .body = intake_store_bearer},
    {.name = "intake_write_config", .body = intake_write_config},
};

}  // namespace

std::span<const IntakeCommand> intake_commands() { return kCommands; }

}  // namespace dazo_desktop::intake
