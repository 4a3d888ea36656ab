// Test builds only: requests that make the transport carry chosen records, so
// tests and benchmarks can check framing and order and measure the engine's
// own floor. A caller must be allowed events.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/app/app.h"
#include "platform/ipc/page_stream.h"

namespace platform::app {
namespace {

// The byte at `at` of the record numbered `index`: every record tells its own
// place, so a page can check each byte.
uint8_t probe_byte(uint64_t index, uint64_t at) { return static_cast<uint8_t>(index * 131 + at * 7 + 1); }
// JSON text may hold printable ASCII only.
char probe_char(uint64_t index, uint64_t at) { return static_cast<char>('a' + (index * 131 + at * 7) % 26); }

struct ProbeRecord {
  std::string kind;  // "raw", "json" or "event"
  size_t size = 0;
};

// Waits until the page has taken most of what waits, so probes measure the
// transport and are never dropped.
void wait_for_room(const ipc::PageStream& stream) {
  while (!stream.queue()->closed() && stream.queue()->queued_bytes() >= stream.queue()->limits().queued / 2)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
}

}  // namespace

void App::handle_transport_probe(const std::string& path, const webview::IpcRequest& request,
                                 const std::shared_ptr<ipc::Responder>& responder,
                                 const std::shared_ptr<ipc::Receiver>& receiver) {
  auto reject = [&](const std::string& text) {
    responder->send_json(ipc::kStatusRejected, ipc::dump_json(nlohmann::json(text)));
  };
  auto body = request.body.empty()
                  ? nlohmann::json::object()
                  : nlohmann::json::parse(request.body.begin(), request.body.end(), nullptr, false);
  if (!body.is_object()) return reject("probe arguments are a JSON object");

  if (path == "__probe/raw") {
    // The floor: the same number of bytes through a plain pipe-backed body,
    // written as fast as the pipe takes them, or one chunk every interval.
    const uint64_t total = body.value("bytes", uint64_t{0});
    const size_t chunk = std::max<size_t>(1, body.value("chunk", size_t{65536}));
    const auto interval = std::chrono::microseconds(body.value("interval_us", int64_t{0}));
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return reject("no pipe");
    UniqueFd read_end(fds[0]);
    std::thread([write_end = UniqueFd(fds[1]), total, chunk, interval] {
      std::vector<uint8_t> bytes(chunk, 1);
      auto next = std::chrono::steady_clock::now();
      for (uint64_t sent = 0; sent < total;) {
        if (interval.count() > 0) std::this_thread::sleep_until(next += interval);
        ssize_t n = ::write(write_end.get(), bytes.data(), std::min<uint64_t>(chunk, total - sent));
        if (n <= 0) return;
        sent += static_cast<uint64_t>(n);
      }
    }).detach();
    return responder->send_file(std::move(read_end), total);
  }

  auto stream = std::dynamic_pointer_cast<ipc::PageStream>(receiver);
  if (!stream) return reject("the probe needs the document's stream");
  if (path == "__probe/stream") {
    // What this document's stream has carried: its own token record and
    // whatever was sent to it since.
    return responder->send_json(
        ipc::kStatusOk, ipc::dump_json(nlohmann::json({{"records", stream->queue()->records_queued()}})));
  }
  if (path != "__probe/records") return reject("no such probe");
  std::vector<ProbeRecord> records;
  if (auto list = body.find("records"); list != body.end() && list->is_array())
    for (auto& r : *list) records.push_back({r.value("kind", std::string()), r.value("size", size_t{0})});
  const uint64_t channel = body.value("channel", uint64_t{0});
  const uint64_t repeat = body.value("repeat", uint64_t{1});
  const std::string event = body.value("event", std::string("transport-probe"));
  runtime().spawn([this, stream, records, channel, repeat, event, responder] {
    uint64_t index = 0;
    for (uint64_t round = 0; round < repeat; ++round) {
      for (const ProbeRecord& r : records) {
        wait_for_room(*stream);
        if (r.kind == "raw") {
          ipc::Bytes bytes(r.size);
          for (size_t i = 0; i < r.size; ++i) bytes[i] = probe_byte(index, i);
          stream->deliver_channel_raw(channel, std::move(bytes));
        } else {
          std::string text(r.size, ' ');
          for (size_t i = 0; i < r.size; ++i) text[i] = probe_char(index, i);
          if (r.kind == "event")
            (void)events_.emit(event, nlohmann::json({{"index", index}, {"text", std::move(text)}}),
                               stream->window_label(), false);
          else
            stream->deliver_channel_json(channel,
                                         ipc::dump_json(nlohmann::json({{"index", index}, {"text", text}})));
        }
        ++index;
      }
    }
    responder->send_json(ipc::kStatusOk, std::to_string(index));
  });
}

}  // namespace platform::app
