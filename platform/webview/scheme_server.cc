#include "platform/webview/scheme_server.h"

#include <gio/gunixinputstream.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include "platform/glib/gobject_ptr.h"
#include "platform/ipc/page_stream.h"
#include "platform/runtime/main_thread.h"
#include "platform/webview/file_body_stream.h"
#include "platform/webview/record_body_stream.h"
#include "platform/webview/window_manager.h"

namespace platform::webview {
namespace {

void free_bytes(gpointer data) { delete static_cast<ipc::Bytes*>(data); }

constexpr gsize kFileBlockBytes = 1 << 20;

// Finishes a request with a response whose body is the stream (`length`
// bytes, or -1 when not known); main thread only.
void finish_with_stream(WebKitURISchemeRequest* request, const SchemeResponse& response, GInputStream* stream,
                        gint64 length) {
  auto scheme_response = GRef<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream, length));
  webkit_uri_scheme_response_set_status(scheme_response.get(), static_cast<guint>(response.status), nullptr);
  if (!response.content_type.empty())
    webkit_uri_scheme_response_set_content_type(scheme_response.get(), response.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The header list replaces the response's own headers, the content type's included.
  if (!response.content_type.empty())
    soup_message_headers_append(headers, "Content-Type", response.content_type.c_str());
  for (auto& [name, value] : response.headers)
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(scheme_response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, scheme_response.get());
}

void finish(WebKitURISchemeRequest* request, SchemeResponse response) {
  auto* bytes = new ipc::Bytes(std::move(response.body));
  GBytesPtr gbytes(g_bytes_new_with_free_func(bytes->data(), bytes->size(), free_bytes, bytes));
  auto stream = GRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(gbytes.get()));
  finish_with_stream(request, response, stream.get(), static_cast<gint64>(g_bytes_get_size(gbytes.get())));
}

ipc::Bytes read_body(WebKitURISchemeRequest* request) {
  ipc::Bytes body;
  auto stream = GRef<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request));
  if (!stream) return body;
  guint8 chunk[16384];
  for (;;) {
    GErrorPtr error;
    gssize n = g_input_stream_read(stream.get(), chunk, sizeof chunk, nullptr, error.out());
    if (n <= 0) break;
    body.insert(body.end(), chunk, chunk + n);
  }
  return body;
}

// Answers one IPC request exactly once, from any thread; a responder dropped
// unanswered still completes the request so the page's promise settles.
class SchemeResponder : public ipc::Responder {
 public:
  SchemeResponder(WebKitURISchemeRequest* request, std::optional<std::string> origin, uint64_t page_id,
                  std::shared_ptr<ipc::PacedBodies> bodies)
      : request_(GRef<WebKitURISchemeRequest>::retain(request)),
        origin_(std::move(origin)),
        page_id_(page_id),
        bodies_(std::move(bodies)) {}
  ~SchemeResponder() override {
    if (!done_) send_json(500, "\"the command was dropped without an answer\"");
  }

  void send_json(int status, std::string json_text) override {
    SchemeResponse r;
    r.status = status;
    r.content_type = "application/json";
    r.body.assign(json_text.begin(), json_text.end());
    send(std::move(r));
  }
  void send_raw(ipc::Bytes bytes) override {
    SchemeResponse r;
    r.content_type = "application/octet-stream";
    r.body = std::move(bytes);
    send(std::move(r));
  }
  void send_file(UniqueFd fd, uint64_t length) override {
    if (done_) return;
    // The engine reads the descriptor as the page takes the body, so the
    // file is never held whole here. Its reads are small: a buffer filled by
    // GIO's worker a block at a time answers most of them at once, on the
    // main thread, and keeps file reads off it.
    auto file = GRef<GInputStream>::adopt(g_unix_input_stream_new(fd.release(), TRUE));
    auto buffered = GRef<GInputStream>::adopt(g_buffered_input_stream_new_sized(file.get(), kFileBlockBytes));
    send_stream(std::move(buffered), static_cast<gint64>(length));
  }
  void send_paced_file(UniqueFd fd, uint64_t length) override {
    if (done_) return;
    done_ = true;
    // Registered on the main thread, where the acknowledgements arrive.
    on_main([request = request_, r = headed(paced_response()), fd = std::make_shared<UniqueFd>(std::move(fd)),
             length, page_id = page_id_, bodies = bodies_]() mutable {
      auto opened = bodies->open(page_id, ipc::kPacedBodyAhead);
      r.headers.push_back({ipc::kPacedBodyHeader, opened.id + " " + std::to_string(length)});
      auto stream =
          GRef<GInputStream>::adopt(file_body_stream_new(std::move(*fd), length, std::move(opened.pace)));
      finish_with_stream(request.get(), r, stream.get(), static_cast<gint64>(length));
    });
  }
  void send_records(std::shared_ptr<ipc::RecordQueue> queue) override {
    if (done_) return;
    send_stream(GRef<GInputStream>::adopt(record_body_stream_new(std::move(queue))), -1);
  }

 private:
  SchemeResponse headed(SchemeResponse r) const {
    if (origin_) r.headers.push_back({"Access-Control-Allow-Origin", *origin_});
    r.headers.push_back({"Cache-Control", "no-store"});
    return r;
  }

  static SchemeResponse paced_response() {
    SchemeResponse r;
    r.content_type = "application/octet-stream";
    r.headers.push_back({"Access-Control-Expose-Headers", ipc::kPacedBodyHeader});
    return r;
  }

  void send(SchemeResponse r) {
    if (done_) return;
    done_ = true;
    on_main(
        [request = request_, r = headed(std::move(r))]() mutable { finish(request.get(), std::move(r)); });
  }

  void send_stream(GRef<GInputStream> stream, gint64 length) {
    done_ = true;
    SchemeResponse r;
    r.content_type = "application/octet-stream";
    on_main([request = request_, r = headed(std::move(r)), stream = std::move(stream), length] {
      finish_with_stream(request.get(), r, stream.get(), length);
    });
  }

  template <class Job>
  static void on_main(Job job) {
    if (runtime::on_main_thread())
      job();
    else
      runtime::post_to_main(std::move(job));
  }

  GRef<WebKitURISchemeRequest> request_;
  std::optional<std::string> origin_;
  uint64_t page_id_;
  std::shared_ptr<ipc::PacedBodies> bodies_;
  bool done_ = false;
};

}  // namespace

SchemeServer::SchemeServer(WindowManager& windows, std::string asset_scheme, std::string ipc_scheme)
    : windows_(windows), asset_scheme_(std::move(asset_scheme)), ipc_scheme_(std::move(ipc_scheme)) {}

void SchemeServer::install() {
  WebKitWebContext* context = windows_.web_context();
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_web_context_register_uri_scheme(
      context, asset_scheme_.c_str(),
      +[](WebKitURISchemeRequest* request, gpointer self) noexcept { on_asset_request(request, self); }, this,
      nullptr);
  webkit_web_context_register_uri_scheme(
      context, ipc_scheme_.c_str(),
      +[](WebKitURISchemeRequest* request, gpointer self) noexcept { on_ipc_request(request, self); }, this,
      nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(security, asset_scheme_.c_str());
  webkit_security_manager_register_uri_scheme_as_secure(security, ipc_scheme_.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, ipc_scheme_.c_str());
}

Status SchemeServer::trust_certificate_for_hosts(const std::string& pem_path,
                                                 const std::vector<std::string>& hosts) {
  GErrorPtr error;
  auto cert = GRef<GTlsCertificate>::adopt(g_tls_certificate_new_from_file(pem_path.c_str(), error.out()));
  if (!cert) return make_error(error.message());
  for (auto& host : hosts)
    webkit_web_context_allow_tls_certificate_for_host(windows_.web_context(), cert.get(), host.c_str());
  return {};
}

void SchemeServer::on_asset_request(void* raw, void* data) {
  auto* request = static_cast<WebKitURISchemeRequest*>(raw);
  auto* self = static_cast<SchemeServer*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  SchemeResponse response;
  if (self->asset_handler_) {
    response = self->asset_handler_(path ? path : "/");
  } else {
    response.status = 404;
  }
  finish(request, std::move(response));
}

void SchemeServer::on_ipc_request(void* raw, void* data) {
  auto* request = static_cast<WebKitURISchemeRequest*>(raw);
  auto* self = static_cast<SchemeServer*>(data);
  IpcRequest ipc;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  ipc.method = method ? method : "GET";
  const char* path = webkit_uri_scheme_request_get_path(request);
  ipc.path = path ? path : "";
  if (!ipc.path.empty() && ipc.path.front() == '/') ipc.path.erase(0, 1);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    if (const char* origin = soup_message_headers_get_one(headers, "Origin")) ipc.origin = origin;
    if (const char* type = soup_message_headers_get_content_type(headers, nullptr)) ipc.content_type = type;
    if (const char* token = soup_message_headers_get_one(headers, ipc::kDocumentHeader))
      ipc.document_token = token;
  }
  ipc.window = self->windows_.find(webkit_uri_scheme_request_get_web_view(request));
  if (ipc.method == "OPTIONS") {
    // CORS preflight: it runs no command, so it only says what may be sent.
    SchemeResponse preflight;
    preflight.status = 204;
    if (ipc.origin) preflight.headers.push_back({"Access-Control-Allow-Origin", *ipc.origin});
    preflight.headers.push_back({"Access-Control-Allow-Methods", "POST"});
    preflight.headers.push_back(
        {"Access-Control-Allow-Headers", std::string("Content-Type, ") + ipc::kDocumentHeader});
    preflight.headers.push_back({"Access-Control-Max-Age", "600"});
    finish(request, std::move(preflight));
    return;
  }
  auto responder = std::make_shared<SchemeResponder>(request, ipc.origin,
                                                     ipc.window ? ipc.window->page_id() : 0, self->bodies_);
  ipc.body = read_body(request);
  if (self->ipc_handler_)
    self->ipc_handler_(std::move(ipc), responder);
  else
    responder->send_json(ipc::kStatusRejected, "\"no command handler\"");
}

}  // namespace platform::webview
