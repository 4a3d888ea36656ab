#include "platform/app/app.h"
#include "platform/ipc/args.h"
#include "platform/ipc/reply.h"

namespace platform::app {
namespace {

bool is_event_command(const std::string& command) {
  return command == "listen" || command == "unlisten" || command == "emit" || command == "emit_to";
}

bool is_window_command(const std::string& command) {
  return command == "start_dragging" || command == "internal_toggle_maximize";
}

Result<ipc::Reply> listen_command(ipc::EventHub& events, const ipc::Args& args, const ipc::Invoke& call,
                                  const std::string& event) {
  auto handler = args.i64("handler");
  if (!handler) return handler.error();
  if (*handler < 0) return args.invalid("handler", "expected a callback id");
  if (!call.receiver()) return args.invalid("handler", "no page to deliver events to");
  return nlohmann::json(events.listen_page(call.receiver(), event, static_cast<uint64_t>(*handler)));
}

Result<ipc::Reply> unlisten_command(ipc::EventHub& events, const ipc::Args& args, const ipc::Invoke& call,
                                    const std::string& event) {
  auto id = args.i64("eventId");
  if (!id) return id.error();
  events.unlisten_page(call.page()->page_id(), event, static_cast<uint64_t>(*id));
  return nlohmann::json();
}

Result<ipc::Reply> emit_command(ipc::EventHub& events, const ipc::Args& args, const ipc::Invoke& call,
                                const std::string& event) {
  auto payload = args.optional_value("payload");
  if (!payload) return payload.error();
  std::optional<std::string> target;
  if (call.command() == "emit_to") {
    auto label = args.text("target");
    if (!label) return label.error();
    target = std::move(*label);
  }
  // A page's event reaches pages only, never native listeners.
  if (auto sent = events.emit(event, payload->value_or(nlohmann::json()), target, false); !sent)
    return sent.error();
  return nlohmann::json();
}

Result<ipc::Reply> event_command(ipc::EventHub& events, const ipc::Invoke& call) {
  ipc::Args args(call);
  auto event = args.text("event");
  if (!event) return event.error();
  if (!ipc::EventHub::valid_event_name(*event)) return make_error("invalid event name `" + *event + "`");
  if (call.command() == "listen") return listen_command(events, args, call, *event);
  if (call.command() == "unlisten") return unlisten_command(events, args, call, *event);
  return emit_command(events, args, call, *event);
}

Result<ipc::Reply> window_command(const ipc::Invoke& call) {
  auto window = std::dynamic_pointer_cast<webview::Window>(call.page());
  if (!window) return make_error("no window");
  Status done = call.command() == "start_dragging" ? window->start_dragging() : window->toggle_maximize();
  if (!done) return done.error();
  return nlohmann::json();
}

}  // namespace

// The framework's own commands: events and the two window helpers.
bool App::handle_core_command(const std::string& plugin, ipc::Invoke& call) {
  if (plugin == "event" && is_event_command(call.command())) {
    ipc::answer(call, event_command(events_, call));
    return true;
  }
  if (plugin == "window" && is_window_command(call.command())) {
    ipc::answer(call, window_command(call));
    return true;
  }
  return false;
}

}  // namespace platform::app
