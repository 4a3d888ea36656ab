#include <charconv>
#include <exception>
#include <optional>
#include <string>

#include "platform/app/app.h"
#include "platform/app/schemes.h"
#include "platform/ipc/json_intake.h"
#include "platform/url/url.h"

namespace platform::app {
namespace {

std::string refusal(const std::string& command) { return "Command " + command + " not allowed by ACL"; }

// A page makes many calls from one address and one origin: the last parse of
// each is kept. Requests are handled on the main thread only.
class ParsedUrlMemo {
 public:
  const std::optional<url::Url>& parse(const std::string& text) {
    if (!filled_ || text != text_) {
      auto parsed = url::parse(text);
      url_ = parsed ? std::optional<url::Url>(std::move(parsed).value()) : std::nullopt;
      text_ = text;
      filled_ = true;
    }
    return url_;
  }

 private:
  bool filled_ = false;
  std::string text_;
  std::optional<url::Url> url_;
};

// The caller is decided from what WebKit reports only: the web view that sent
// the request and the Origin header WebKit set, which must be the origin of
// the page the web view shows. Anything the page wrote itself counts for nothing.
std::optional<url::Url> caller_page(const webview::IpcRequest& request, bool& local) {
  if (!request.window || !request.origin || request.origin->empty() || *request.origin == "null")
    return std::nullopt;
  static ParsedUrlMemo pages;
  static ParsedUrlMemo origins;
  const std::optional<url::Url>& page = pages.parse(request.window->current_url());
  const std::optional<url::Url>& origin = origins.parse(*request.origin);
  if (!page || !origin) return std::nullopt;
  if (page->scheme() != origin->scheme() || page->host() != origin->host() ||
      page->port_or_default() != origin->port_or_default() || !origin->host())
    return std::nullopt;
  local = page->scheme() == kAssetScheme && page->host() == std::string(kAssetHost);
  return page;
}

}  // namespace

// A document's stream and its reading acknowledgements: not commands, so no
// access rule names them, but only a caller that passed the same check as
// every command gets here.
void App::handle_stream_request(const std::string& path, const webview::IpcRequest& request,
                                const std::shared_ptr<ipc::Responder>& responder) {
  auto reject = [&](const std::string& text) {
    responder->send_json(ipc::kStatusRejected, ipc::dump_json(nlohmann::json(text)));
  };
  if (path == kStreamPath) {
    auto opened = streams_.open(request.window->page_id(), request.window->label());
    if (!opened) return reject(opened.message());
    return responder->send_records((*opened)->queue());
  }
  auto stream = streams_.find(request.window->page_id(), request.document_token);
  if (!stream) return reject("no stream for this document");
  uint64_t total = 0;
  const char* begin = reinterpret_cast<const char*>(request.body.data());
  auto [end, ec] = std::from_chars(begin, begin + request.body.size(), total);
  if (ec != std::errc() || end != begin + request.body.size())
    return reject("a count of bytes read is expected");
  stream->queue()->acknowledge(total);
  responder->send_json(ipc::kStatusOk, "null");
}

void App::handle_body_ack(const webview::IpcRequest& request,
                          const std::shared_ptr<ipc::Responder>& responder) {
  std::string_view text(reinterpret_cast<const char*>(request.body.data()), request.body.size());
  auto space = text.find(' ');
  uint64_t total = 0;
  const char* count = text.data() + (space == std::string_view::npos ? text.size() : space + 1);
  auto [end, ec] = std::from_chars(count, text.data() + text.size(), total);
  if (space == std::string_view::npos || ec != std::errc() || end != text.data() + text.size() ||
      !schemes_->paced_bodies().acknowledge(request.window->page_id(), text.substr(0, space), total))
    return responder->send_json(ipc::kStatusRejected, ipc::dump_json(nlohmann::json("no such body")));
  responder->send_json(ipc::kStatusOk, "null");
}

void App::handle_ipc(webview::IpcRequest request, std::shared_ptr<ipc::Responder> responder) {
  const std::string command = url::percent_decode(request.path);
  auto reject = [&](const std::string& text) {
    ipc::Invoke call(command, ipc::Payload(), nullptr, responder);
    call.reject(text);
  };
  if (request.method != "POST") return reject("commands are sent with POST");

  bool local = false;
  auto page = caller_page(request, local);
  if (!page) return reject(refusal(command));
  if (command == kStreamPath || command == kStreamAckPath)
    return handle_stream_request(command, request, responder);
  if (command == kBodyAckPath) return handle_body_ack(request, responder);
  acl::Caller caller;
  caller.window_label = request.window->label();
  caller.webview_label = request.window->label();
  caller.local = local;
  caller.page = local ? nullptr : &*page;
  // Channels and listeners of this call belong to the document that named its
  // own token; a call that names none (or a stale one) has nowhere to receive.
  std::shared_ptr<ipc::Receiver> receiver;
  if (!request.document_token.empty())
    receiver = streams_.find(request.window->page_id(), request.document_token);

  if (context_.transport_probes && command.rfind("__probe/", 0) == 0) {
    if (auto allowed = context_.authority->check("plugin:event|emit", caller); !allowed)
      return reject(allowed.message());
    return handle_transport_probe(command, request, responder, receiver);
  }

  if (auto allowed = context_.authority->check(command, caller); !allowed) return reject(allowed.message());

  ipc::Payload payload;
  if (request.content_type.rfind("application/octet-stream", 0) == 0) {
    payload = ipc::Payload(std::move(request.body));
  } else if (!request.body.empty()) {
    auto parsed = ipc::take_json(
        std::string_view(reinterpret_cast<const char*>(request.body.data()), request.body.size()));
    if (!parsed && parsed.error().fault == ipc::JsonFault::syntax)
      return reject("the arguments of " + command + " are not valid JSON");
    if (!parsed) return reject("invalid args for command `" + command + "`: " + parsed.error().message);
    payload = ipc::Payload(std::move(parsed).value());
  }

  try {
    constexpr std::string_view kPlugin = "plugin:";
    if (command.rfind(kPlugin, 0) == 0) {
      auto bar = command.find('|');
      if (bar == std::string::npos) return reject("command " + command + " not found");
      std::string plugin_name = command.substr(kPlugin.size(), bar - kPlugin.size());
      ipc::Invoke call(command.substr(bar + 1), std::move(payload), request.window, responder, receiver);
      if (handle_core_command(plugin_name, call)) return;
      Plugin* plugin = plugin_by_name(plugin_name);
      if (!plugin || !plugin->invoke(*this, call)) call.reject("command " + command + " not found");
      return;
    }
    ipc::Invoke call(command, std::move(payload), request.window, responder, std::move(receiver));
    if (!invoke_handler_ || !invoke_handler_(*this, call)) call.reject("command " + command + " not found");
  } catch (const std::exception& e) {
    // Nothing may unwind into WebKit; the page gets the failure as a rejection.
    reject(std::string("command ") + command + " failed: " + e.what());
  }
}

}  // namespace platform::app
