#include "src/intake/intake_commands.h"

#include "platform/ipc/args.h"

namespace dazo_desktop::intake {

using platform::app::App;
using platform::ipc::Args;
using platform::ipc::Invoke;

nlohmann::ordered_json empty_queue_reply() {
  nlohmann::ordered_json reply;
  reply["items"] = nlohmann::ordered_json::array();
  reply["group_path"] = nullptr;
  return reply;
}

void intake_drain_queue(App&, Invoke& call) { call.resolve(empty_queue_reply()); }

void intake_mark_posted(App&, Invoke& call) {
  if (auto id = Args(call).text("id"); !id) return call.reject(id.message());
  call.resolve(nlohmann::json());
}

void intake_read_bearer(App&, Invoke& call) { call.resolve(nlohmann::json()); }

void intake_store_bearer(App&, Invoke& call) {
  // The token is the page's own and goes no further than this call.
  Args args(call);
  if (auto token = args.text("token"); !token) return call.reject(token.message());
  if (auto capture = args.optional_text("captureUrl"); !capture) return call.reject(capture.message());
  call.resolve(nlohmann::json());
}

void intake_write_config(App&, Invoke& call) {
  if (auto capture = Args(call).text("captureUrl"); !capture) return call.reject(capture.message());
  call.resolve(nlohmann::json());
}

}  // namespace dazo_desktop::intake
