// The router of the plugin's commands: each call runs as a task on the async
// runtime, which takes its arguments, runs the command and answers the page.

#include <exception>
#include <string_view>
#include <utility>

#include "device/plugin/device_plugin.h"
#include "device/plugin/media_commands.h"
#include "device/plugin/storage_command.h"
#include "platform/app/command_state.h"
#include "platform/ipc/args.h"
#include "platform/ipc/reply.h"

namespace dazo_device {
namespace {

using platform::app::App;
using platform::ipc::Invoke;
using platform::ipc::Reply;

// A body's answer: the framework's error text where its arguments are refused,
// else the plugin's own result, whose error reaches the page as its record.
using DeviceReply = platform::Result<DeviceResult<Reply>>;
using CommandBody = DeviceReply (*)(DeviceState&, const Invoke&);

// Each frame goes to the page as one raw binary message; the channel queues it
// for the main thread, so the audio worker never waits on the page.
FrameSink pcm_frame_sink(platform::ipc::Channel channel) {
  return [channel = std::move(channel)](std::vector<uint8_t> frame) { channel.send_raw(std::move(frame)); };
}

DeviceReply media_start_pcm_body(DeviceState& state, const Invoke& call) {
  platform::ipc::Args args(call);
  auto device = args.optional_text("device");
  if (!device) return device.error();
  auto frame_ms = args.optional_u32("frameMs");
  if (!frame_ms) return frame_ms.error();
  auto on_frame = args.channel("onFrame");
  if (!on_frame) return on_frame.error();

  auto reply = media_start_pcm(state, std::move(*device), *frame_ms, pcm_frame_sink(std::move(*on_frame)));
  if (!reply) return reply.error();
  return reply->to_json();
}

DeviceReply media_stop_pcm_body(DeviceState& state, const Invoke& call) {
  auto lease_id = platform::ipc::Args(call).text("leaseId");
  if (!lease_id) return lease_id.error();
  media_stop_pcm(state, *lease_id);
  return nlohmann::json();
}

DeviceReply storage_list_volumes_body(DeviceState& state, const Invoke&) {
  return storage_list_volumes(state);
}

CommandBody command_body(std::string_view command) {
  if (command == "media_start_pcm") return media_start_pcm_body;
  if (command == "media_stop_pcm") return media_stop_pcm_body;
  if (command == "storage_list_volumes") return storage_list_volumes_body;
  return nullptr;
}

DeviceReply run(App& app, const Invoke& call, CommandBody body) {
  auto state = platform::app::command_state<DeviceState>(app, "state", call.command());
  if (!state) return state.error();
  return body(**state, call);
}

void answer(Invoke& call, DeviceReply reply) {
  if (!reply) return platform::ipc::answer(call, std::move(reply).error());
  DeviceResult<Reply> result = std::move(reply).value();
  if (!result) return call.reject_value(serialize_device_error(result.error()));
  std::move(result).value().send(call);
}

}  // namespace

bool device_invoke_handler(App& app, Invoke& call) {
  CommandBody body = command_body(call.command());
  if (!body) return false;
  app.runtime().spawn([&app, body, call]() mutable {
    // Nothing may unwind out of a worker; the page gets the failure instead.
    try {
      answer(call, run(app, call, body));
    } catch (const std::exception& e) {
      call.reject(std::string("command ") + call.command() + " failed: " + e.what());
    } catch (...) {
      call.reject(std::string("command ") + call.command() + " failed");
    }
  });
  return true;
}

}  // namespace dazo_device
