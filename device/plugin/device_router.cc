// The router of the plugin's commands: each call runs as a task on the async
// runtime, which takes its arguments, runs the command and answers the page.

#include <exception>
#include <string_view>
#include <utility>

#include "device/plugin/device_plugin.h"
#include "device/plugin/media_commands.h"
#include "device/plugin/storage_command.h"
#include "platform/ipc/args.h"

namespace dazo_device {
namespace {

using platform::app::App;
using platform::ipc::Invoke;

using CommandBody = void (*)(App&, Invoke&);

platform::Result<DeviceState*> device_state_arg(App& app, const std::string& command) {
  if (auto* state = app.try_state<DeviceState>()) return state;
  return platform::make_error("state not managed for field `state` on command `" + command +
                              "`. You must call `.manage()` before using this command");
}

// Each frame goes to the page as one raw binary message; the channel queues it
// for the main thread, so the audio worker never waits on the page.
FrameSink pcm_frame_sink(platform::ipc::Channel channel) {
  return [channel = std::move(channel)](std::vector<uint8_t> frame) { channel.send_raw(std::move(frame)); };
}

void reject_device_error(Invoke& call, const DeviceError& error) {
  call.reject_value(serialize_device_error(error));
}

void run_media_start_pcm(App& app, Invoke& call) {
  auto state = device_state_arg(app, call.command());
  if (!state) return call.reject(state.message());
  platform::ipc::Args args(call);
  auto device = args.optional_text("device");
  if (!device) return call.reject(device.message());
  auto frame_ms = args.optional_u32("frameMs");
  if (!frame_ms) return call.reject(frame_ms.message());
  auto on_frame = args.channel("onFrame");
  if (!on_frame) return call.reject(on_frame.message());

  DeviceResult<PcmStartReply> reply =
      media_start_pcm(**state, std::move(*device), *frame_ms, pcm_frame_sink(std::move(*on_frame)));
  if (!reply) return reject_device_error(call, reply.error());
  call.resolve(reply->to_json());
}

void run_media_stop_pcm(App& app, Invoke& call) {
  auto state = device_state_arg(app, call.command());
  if (!state) return call.reject(state.message());
  auto lease_id = platform::ipc::Args(call).text("leaseId");
  if (!lease_id) return call.reject(lease_id.message());
  media_stop_pcm(**state, *lease_id);
  call.resolve(nlohmann::json());
}

void run_storage_list_volumes(App& app, Invoke& call) {
  auto state = device_state_arg(app, call.command());
  if (!state) return call.reject(state.message());
  DeviceResult<nlohmann::ordered_json> volumes = storage_list_volumes(**state);
  if (!volumes) return reject_device_error(call, volumes.error());
  call.resolve(*volumes);
}

CommandBody command_body(std::string_view command) {
  if (command == "media_start_pcm") return run_media_start_pcm;
  if (command == "media_stop_pcm") return run_media_stop_pcm;
  if (command == "storage_list_volumes") return run_storage_list_volumes;
  return nullptr;
}

}  // namespace

bool device_invoke_handler(App& app, Invoke& call) {
  CommandBody body = command_body(call.command());
  if (!body) return false;
  app.runtime().spawn([&app, body, call]() mutable {
    // Nothing may unwind out of a worker; the page gets the failure instead.
    try {
      body(app, call);
    } catch (const std::exception& e) {
      call.reject(std::string("command ") + call.command() + " failed: " + e.what());
    } catch (...) {
      call.reject(std::string("command ") + call.command() + " failed");
    }
  });
  return true;
}

}  // namespace dazo_device
