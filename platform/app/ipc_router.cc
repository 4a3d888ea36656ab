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

// The caller is decided from what WebKit reports only: the web view that sent
// the request and the Origin header WebKit set, which must be the origin of
// the page the web view shows. Anything the page wrote itself counts for nothing.
std::optional<url::Url> caller_page(const webview::IpcRequest& request, bool& local) {
  if (!request.window || !request.origin || request.origin->empty() || *request.origin == "null")
    return std::nullopt;
  auto page = url::parse(request.window->current_url());
  auto origin = url::parse(*request.origin);
  if (!page || !origin) return std::nullopt;
  if (page->scheme() != origin->scheme() || page->host() != origin->host() ||
      page->port_or_default() != origin->port_or_default() || !origin->host())
    return std::nullopt;
  local = page->scheme() == kAssetScheme && page->host() == std::string(kAssetHost);
  return std::move(page).value();
}

}  // namespace

void App::handle_ipc(webview::IpcRequest request, std::shared_ptr<ipc::Responder> responder) {
  const std::string command = url::percent_decode(request.path);
  auto reject = [&](const std::string& text) {
    ipc::Invoke call(command, ipc::Payload(), nullptr, responder);
    call.reject(text);
  };
  if (request.method != "POST") return reject("commands are sent with POST");

  // A large message parked for this web view's page: the token is the right.
  constexpr std::string_view kPull = "__pull/";
  if (command.rfind(kPull, 0) == 0 && request.window) {
    auto parked = request.window->take_parked(command.substr(kPull.size()));
    if (!parked) return reject("no such message");
    if (parked->raw)
      responder->send_raw(std::move(parked->bytes));
    else
      responder->send_json(ipc::kStatusOk, std::string(parked->bytes.begin(), parked->bytes.end()));
    return;
  }

  bool local = false;
  auto page = caller_page(request, local);
  if (!page) return reject(refusal(command));
  acl::Caller caller;
  caller.window_label = request.window->label();
  caller.webview_label = request.window->label();
  caller.local = local;
  caller.page = local ? nullptr : &*page;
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
      ipc::Invoke call(command.substr(bar + 1), std::move(payload), request.window, responder);
      if (handle_core_command(plugin_name, call)) return;
      Plugin* plugin = plugin_by_name(plugin_name);
      if (!plugin || !plugin->invoke(*this, call)) call.reject("command " + command + " not found");
      return;
    }
    ipc::Invoke call(command, std::move(payload), request.window, responder);
    if (!invoke_handler_ || !invoke_handler_(*this, call)) call.reject("command " + command + " not found");
  } catch (const std::exception& e) {
    // Nothing may unwind into WebKit; the page gets the failure as a rejection.
    reject(std::string("command ") + command + " failed: " + e.what());
  }
}

}  // namespace platform::app
