#include "platform/ipc/bridge_script.h"

#include <cstdint>

namespace platform::ipc {
namespace {

constexpr std::string_view kTemplate = R"JS((function () {
  "use strict";
  var NAME = "@GLOBAL@";
  if (Object.prototype.hasOwnProperty.call(window, NAME)) return;
  var nativeFetch = window.fetch.bind(window);
  var callbacks = new Map();
  // Ids start at a random point in each document, so a message still in flight
  // for the previous document cannot reach a callback of this one.
  var nextId = Math.floor(Math.random() * 1099511627776) + 1;
  function register(fn) {
    var id = nextId++;
    callbacks.set(id, fn);
    return id;
  }
  function Channel() {
    var self = this;
    this.onmessage = null;
    this.id = register(function (message) {
      if (typeof self.onmessage === "function") self.onmessage(message);
    });
  }
  Channel.prototype.toJSON = function () { return "__CHANNEL__:" + this.id; };
  function invoke(cmd, args) {
    var raw = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
    var body = raw ? args : JSON.stringify(args === undefined || args === null ? {} : args);
    return nativeFetch("@SCHEME@://localhost/" + encodeURIComponent(cmd), {
      method: "POST",
      body: body,
      headers: { "Content-Type": raw ? "application/octet-stream" : "application/json" }
    }).then(function (res) {
      var type = res.headers.get("Content-Type") || "";
      var read = type.indexOf("application/json") === 0
        ? res.text().then(function (t) { return t.length ? JSON.parse(t) : null; })
        : res.arrayBuffer();
      return read.then(function (value) {
        if (!res.ok) throw value;
        return value;
      });
    });
  }
  function listen(event, handler) {
    var id = register(handler);
    return invoke("plugin:event|listen", { event: event, handler: id }).then(function (eventId) {
      return function () {
        callbacks.delete(id);
        return invoke("plugin:event|unlisten", { event: event, eventId: eventId });
      };
    }, function (error) {
      callbacks.delete(id);
      throw error;
    });
  }
  function emit(event, payload) {
    return invoke("plugin:event|emit", { event: event, payload: payload }).then(function () {});
  }
  // Messages reach their callbacks strictly in send order, also those too big
  // to travel inline, which the page fetches as a reply body first.
  var queue = Promise.resolve();
  function run(id, message) {
    var fn = callbacks.get(id);
    if (!fn) return;
    try {
      fn(message);
    } catch (error) {
      setTimeout(function () { throw error; });
    }
  }
  function deliver(id, message) {
    queue = queue.then(function () { run(id, message); });
  }
  function deliverRaw(id, base64) {
    var bin = atob(base64);
    var bytes = new Uint8Array(bin.length);
    for (var i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
    deliver(id, bytes.buffer);
  }
  function deliverPulled(id, token, raw) {
    var body = nativeFetch("@SCHEME@://localhost/__pull/" + token, { method: "POST" }).then(function (res) {
      return raw ? res.arrayBuffer() : res.json();
    });
    queue = queue.then(function () { return body; }).then(function (message) { run(id, message); },
                                                          function () {});
  }
  Object.defineProperty(window, NAME, {
    value: Object.freeze({
      invoke: invoke,
      Channel: Channel,
      listen: listen,
      emit: emit,
      __deliver: deliver,
      __deliverRaw: deliverRaw,
      __deliverPulled: deliverPulled
    }),
    writable: false,
    configurable: false,
    enumerable: false
  });
})();
)JS";

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
}

}  // namespace

std::string bridge_script(std::string_view global_name, std::string_view ipc_scheme) {
  std::string script(kTemplate);
  replace_all(script, "@GLOBAL@", global_name);
  replace_all(script, "@SCHEME@", ipc_scheme);
  return script;
}

std::string channel_delivery_script(std::string_view global_name, uint64_t channel_id, std::string_view json_text) {
  std::string s = "window.";
  s.append(global_name).append(".__deliver(").append(std::to_string(channel_id)).append(",");
  s.append(json_text).append(");");
  return s;
}

std::string pulled_delivery_script(std::string_view global_name, uint64_t channel_id, std::string_view token,
                                   bool raw) {
  std::string s = "window.";
  s.append(global_name).append(".__deliverPulled(").append(std::to_string(channel_id)).append(",\"");
  s.append(token).append(raw ? "\",true);" : "\",false);");
  return s;
}

std::string raw_delivery_script(std::string_view global_name, uint64_t channel_id, std::string_view base64) {
  std::string s = "window.";
  s.append(global_name).append(".__deliverRaw(").append(std::to_string(channel_id)).append(",\"");
  s.append(base64).append("\");");
  return s;
}

}  // namespace platform::ipc
