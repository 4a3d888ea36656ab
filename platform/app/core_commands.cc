#include "platform/app/app.h"
#include "platform/ipc/args.h"

namespace platform::app {

// The framework's own commands: events and the two window helpers.
bool App::handle_core_command(const std::string& plugin, ipc::Invoke& call) {
  ipc::Args args(call);
  auto window = std::dynamic_pointer_cast<webview::Window>(call.page());
  if (plugin == "event") {
    auto event = args.text("event");
    if (!event) {
      call.reject(event.message());
      return true;
    }
    if (!ipc::EventHub::valid_event_name(*event)) {
      call.reject("invalid event name `" + *event + "`");
      return true;
    }
    if (call.command() == "listen") {
      auto handler = args.i64("handler");
      if (!handler || *handler < 0) {
        call.reject(handler ? args.invalid("handler", "expected a callback id").message : handler.message());
        return true;
      }
      if (!call.receiver()) {
        call.reject(args.invalid("handler", "no page to deliver events to").message);
        return true;
      }
      call.resolve(
          nlohmann::json(events_.listen_page(call.receiver(), *event, static_cast<uint64_t>(*handler))));
    } else if (call.command() == "unlisten") {
      auto id = args.i64("eventId");
      if (!id) {
        call.reject(id.message());
        return true;
      }
      events_.unlisten_page(call.page()->page_id(), *event, static_cast<uint64_t>(*id));
      call.resolve(nlohmann::json());
    } else if (call.command() == "emit" || call.command() == "emit_to") {
      auto payload = args.optional_value("payload");
      if (!payload) {
        call.reject(payload.message());
        return true;
      }
      std::optional<std::string> target;
      if (call.command() == "emit_to") {
        auto label = args.text("target");
        if (!label) {
          call.reject(label.message());
          return true;
        }
        target = *label;
      }
      // A page's event reaches pages only, never native listeners.
      auto sent = events_.emit(*event, payload->value_or(nlohmann::json()), target, false);
      if (sent)
        call.resolve(nlohmann::json());
      else
        call.reject(sent.message());
    } else {
      return false;
    }
    return true;
  }
  if (plugin == "window") {
    Status done;
    if (!window) {
      done = make_error("no window");
    } else if (call.command() == "start_dragging") {
      done = window->start_dragging();
    } else if (call.command() == "internal_toggle_maximize") {
      done = window->toggle_maximize();
    } else {
      return false;
    }
    if (done)
      call.resolve(nlohmann::json());
    else
      call.reject(done.message());
    return true;
  }
  return false;
}

}  // namespace platform::app
