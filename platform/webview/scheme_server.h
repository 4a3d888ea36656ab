#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ipc/body_pace.h"
#include "platform/ipc/invoke.h"
#include "platform/webview/window.h"

typedef struct _WebKitWebContext WebKitWebContext;

namespace platform::webview {

// An answer to a request of one of our own schemes.
struct SchemeResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  ipc::Bytes body;
};

// A request to the IPC scheme, with what WebKit itself says about its sender.
struct IpcRequest {
  std::string method;
  std::string path;                   // still percent-encoded, without the leading '/'
  std::optional<std::string> origin;  // the Origin header WebKit set
  std::string content_type;
  std::string document_token;  // which document of the web view the bridge says it is; proves nothing alone
  ipc::Bytes body;
  std::shared_ptr<Window> window;  // the web view that sent it; null if unknown
};

class WindowManager;

// Registers the asset scheme and the IPC scheme on the web context, both as
// secure, the IPC scheme also as CORS-enabled. Handlers run on the main thread;
// the IPC responder may answer from any thread.
class SchemeServer {
 public:
  using AssetHandler = std::function<SchemeResponse(const std::string& path)>;
  using IpcHandler = std::function<void(IpcRequest, std::shared_ptr<ipc::Responder>)>;

  SchemeServer(WindowManager& windows, std::string asset_scheme, std::string ipc_scheme);
  void set_asset_handler(AssetHandler handler) { asset_handler_ = std::move(handler); }
  void set_ipc_handler(IpcHandler handler) { ipc_handler_ = std::move(handler); }
  // Registers both schemes; call once on the main thread before any window.
  void install();
  // Test builds: trust a PEM certificate for the given hosts.
  Status trust_certificate_for_hosts(const std::string& pem_path, const std::vector<std::string>& hosts);
  // The paced reply bodies being read, for their acknowledgements.
  ipc::PacedBodies& paced_bodies() { return *bodies_; }

 private:
  static void on_asset_request(void* request, void* self);
  static void on_ipc_request(void* request, void* self);

  WindowManager& windows_;
  std::string asset_scheme_;
  std::string ipc_scheme_;
  AssetHandler asset_handler_;
  IpcHandler ipc_handler_;
  std::shared_ptr<ipc::PacedBodies> bodies_ = std::make_shared<ipc::PacedBodies>();
};

}  // namespace platform::webview
