#include "platform/ipc/bridge_script.h"

#include <nlohmann/json.hpp>

#include "platform/ipc/body_pace.h"
#include "platform/ipc/page_stream.h"
#include "platform/ipc/reply_header.h"

namespace platform::ipc {
namespace {

constexpr std::string_view kTemplate = R"JS((function () {
  "use strict";
  var NAME = "@GLOBAL@";
  var BASE = "@SCHEME@://localhost/";
  var HEADER = "@HEADER@";
  var PARAMETER = "@PARAMETER@";
  var BODY_HEADER = "@BODY_HEADER@";
  var REPLY_HEADER = "@REPLY_HEADER@";
  var FILE_REPLIES = new Set(@FILE_REPLIES@);
  if (Object.prototype.hasOwnProperty.call(window, NAME)) return;
  var nativeFetch = window.fetch.bind(window);
  var decoder = new TextDecoder();
  var callbacks = new Map();
  // Ids start at a random point in each document; the stream is the document's
  // own, so nothing sent to an earlier document reaches this one.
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
  var sendsChannel = false;
  Channel.prototype.toJSON = function () {
    sendsChannel = true;
    return "__CHANNEL__:" + this.id;
  };
  function run(id, message) {
    var fn = callbacks.get(id);
    if (!fn) return;
    try {
      fn(message);
    } catch (error) {
      setTimeout(function () { throw error; });
    }
  }

  // Everything the shell sends this document comes on one stream, opened
  // before anything else, as records: a 16-byte header (body length u32, kind
  // u8, three zero bytes, id u64, little-endian) and the body. Its first record
  // is the token that names this document in every later request.
  var ACK_EVERY = 1048576;
  var token = null;
  // The body is `length` bytes of `buffer` from `offset`.
  function deliver(kind, id, buffer, offset, length) {
    if (kind === 2) {
      var whole = offset === 0 && length === buffer.byteLength;
      return run(id, whole ? buffer : buffer.slice(offset, offset + length));
    }
    var text = decoder.decode(new Uint8Array(buffer, offset, length));
    if (kind === 0) token = text;
    else run(id, JSON.parse(text));
  }
  function readStream(reader, opened) {
    var head = new Uint8Array(16), headFill = 0, headView = new DataView(head.buffer);
    var body = null, bodyFill = 0, kind = 0, id = 0;
    var consumed = 0, acked = 0;
    // Records split anywhere across chunks; most headers lie whole in one and
    // are read in place.
    function parse(chunk) {
      var buffer = chunk.buffer, base = chunk.byteOffset, at = 0, n = chunk.byteLength, view = null;
      while (at < n) {
        if (body === null) {
          var length;
          if (headFill === 0 && n - at >= 16) {
            if (view === null) view = new DataView(buffer, base, n);
            length = view.getUint32(at, true);
            kind = view.getUint8(at + 4);
            id = view.getUint32(at + 8, true) + view.getUint32(at + 12, true) * 4294967296;
            at += 16;
          } else {
            var h = Math.min(16 - headFill, n - at);
            head.set(new Uint8Array(buffer, base + at, h), headFill);
            headFill += h;
            at += h;
            if (headFill < 16) break;
            headFill = 0;
            length = headView.getUint32(0, true);
            kind = headView.getUint8(4);
            id = headView.getUint32(8, true) + headView.getUint32(12, true) * 4294967296;
          }
          if (n - at >= length) {
            deliver(kind, id, buffer, base + at, length);
            at += length;
            continue;
          }
          body = new Uint8Array(length);
          bodyFill = 0;
        }
        var take = Math.min(body.byteLength - bodyFill, n - at);
        body.set(new Uint8Array(buffer, base + at, take), bodyFill);
        bodyFill += take;
        at += take;
        if (bodyFill === body.byteLength) {
          var done = body;
          body = null;
          deliver(kind, id, done.buffer, 0, done.byteLength);
        }
      }
    }
    function next(result) {
      if (result.done) return opened(token);
      parse(result.value);
      if (token !== null) opened(token);
      consumed += result.value.byteLength;
      // The shell hands the engine only so much that the page has not read.
      if (consumed - acked >= ACK_EVERY) {
        acked = consumed;
        var headers = {};
        headers[HEADER] = token;
        nativeFetch(BASE + "__stream/ack", { method: "POST", body: String(consumed), headers: headers })
          .catch(function () {});
      }
      return reader.read().then(next);
    }
    return reader.read().then(next);
  }
  var ready = new Promise(function (opened) {
    nativeFetch(BASE + "__stream", { method: "POST", cache: "no-store" }).then(function (res) {
      if (!res.ok || !res.body) return opened(null);
      return readStream(res.body.getReader(), opened);
    }).catch(function () {}).then(function () { opened(token); });
  });

  // A paced reply body names itself and its length: it is read into one buffer
  // of that length, and the shell is told every so often how far, as it hands
  // the engine only so much beyond that.
  var BODY_ACK_EVERY = @BODY_ACK_EVERY@;
  function readPaced(res, named) {
    var space = named.indexOf(" ");
    var id = named.slice(0, space), length = Number(named.slice(space + 1));
    var out;
    try {
      out = new ArrayBuffer(length);
    } catch (error) {
      res.body.cancel().catch(function () {});
      return Promise.reject("this file is too large for the page to hold (" + length + " bytes)");
    }
    var bytes = new Uint8Array(out), filled = 0, acked = 0, reader = res.body.getReader();
    function next(result) {
      if (result.done) return filled === length ? out : out.slice(0, filled);
      bytes.set(result.value, filled);
      filled += result.value.byteLength;
      if (filled - acked >= BODY_ACK_EVERY) {
        acked = filled;
        nativeFetch(BASE + "__body/ack", { method: "POST", body: id + " " + filled }).catch(function () {});
      }
      return reader.read().then(next);
    }
    return reader.read().then(next).then(null, function () {
      throw "the file could not be read to its end";
    });
  }
  // A file's reply comes by fetch, its body read as it streams, paced when
  // the shell names it so.
  function fetchPost(cmd, contentType, body, id) {
    var headers = { "Content-Type": contentType };
    var init = { method: "POST", headers: headers };
    if (body !== null) init.body = body;
    if (id) headers[HEADER] = id;
    return nativeFetch(BASE + encodeURIComponent(cmd), init).then(function (res) {
      var type = res.headers.get("Content-Type") || "";
      var paced = res.headers.get(BODY_HEADER);
      var read = type.indexOf("application/json") === 0
        ? res.text().then(function (t) { return t.length ? JSON.parse(t) : null; })
        : paced ? readPaced(res, paced) : res.arrayBuffer();
      return read.then(function (value) {
        if (!res.ok) throw value;
        return value;
      });
    });
  }

  // Calls travel by XMLHttpRequest: the engine hands a short body over whole
  // when the load ends, without the stream and promises a fetch body goes
  // through, which cost a call more than the rest of its trip. A long body
  // (a file's bytes) the engine gathers faster for a fetch.
  var Xhr = window.XMLHttpRequest;
  var xhrOpen = Xhr.prototype.open;
  var xhrSend = Xhr.prototype.send;
  var xhrSetHeader = Xhr.prototype.setRequestHeader;
  var xhrGetHeader = Xhr.prototype.getResponseHeader;
  var xhrListen = Xhr.prototype.addEventListener;
  var xhrType = Object.getOwnPropertyDescriptor(Xhr.prototype, "responseType").set;
  var xhrState = Object.getOwnPropertyDescriptor(Xhr.prototype, "readyState").get;
  var xhrStatus = Object.getOwnPropertyDescriptor(Xhr.prototype, "status").get;
  var xhrResponse = Object.getOwnPropertyDescriptor(Xhr.prototype, "response").get;
  function settleText(status, text, resolve, reject) {
    var value;
    try {
      value = text.length ? JSON.parse(text) : null;
    } catch (error) {
      return reject(error);
    }
    if (status >= 200 && status < 300) resolve(value);
    else reject(value);
  }
  function settle(status, type, value, resolve, reject) {
    if (type.indexOf("application/json") === 0) return settleText(status, decoder.decode(value), resolve, reject);
    if (status >= 200 && status < 300) resolve(value);
    else reject(value);
  }
  // A call names its document in the address and sends a content type only
  // with a body: with no header of its own it needs no preflight.
  function address(cmd, id) {
    return BASE + encodeURIComponent(cmd) + (id ? "?" + PARAMETER + "=" + encodeURIComponent(id) : "");
  }
  function post(cmd, contentType, body, id) {
    return new Promise(function (resolve, reject) {
      var xhr = new Xhr();
      xhrOpen.call(xhr, "POST", address(cmd, id));
      if (body !== null) xhrSetHeader.call(xhr, "Content-Type", contentType);
      // A short JSON answer comes in a header too: the call settles as the
      // response begins. Any other is read as bytes when the load ends; a
      // load that ends with no response first (refused, aborted, the web
      // view gone) failed.
      var headed = false, settled = false;
      xhrListen.call(xhr, "readystatechange", function () {
        if (settled) return;
        var state = xhrState.call(xhr);
        if (state === 2) {
          headed = true;
          var reply = xhrGetHeader.call(xhr, REPLY_HEADER);
          if (reply === null) return xhrType.call(xhr, "arraybuffer");
          settled = true;
          settleText(xhrStatus.call(xhr), reply, resolve, reject);
        } else if (state === 4) {
          settled = true;
          var status = xhrStatus.call(xhr);
          var value = xhrResponse.call(xhr);
          if (!headed || status === 0 || value === null) return reject(new TypeError("Load failed"));
          settle(status, xhrGetHeader.call(xhr, "Content-Type") || "", value, resolve, reject);
        }
      });
      // No arguments travel as no body at all: the engine then has nothing to
      // copy across to the shell, which reads an empty body as {}.
      xhrSend.call(xhr, body);
    });
  }

  function invoke(cmd, args) {
    var raw = false, body = null;
    sendsChannel = false;
    if (args !== undefined && args !== null) {
      raw = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
      body = raw ? args : JSON.stringify(args);
      if (!raw && body === "{}") body = null;
    }
    // Only a call that gives the shell somewhere to send to must wait for the
    // document's token; the rest go at once.
    var needsToken = sendsChannel || cmd === "plugin:event|listen";
    var type = raw ? "application/octet-stream" : "application/json";
    var send = FILE_REPLIES.has(cmd) ? fetchPost : post;
    if (token !== null || !needsToken) return send(cmd, type, body, token);
    return ready.then(function (id) { return send(cmd, type, body, id); });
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
  Object.defineProperty(window, NAME, {
    value: Object.freeze({ invoke: invoke, Channel: Channel, listen: listen, emit: emit }),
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

std::string bridge_script(std::string_view global_name, std::string_view ipc_scheme,
                          const std::vector<std::string>& file_reply_commands) {
  std::string script(kTemplate);
  replace_all(script, "@FILE_REPLIES@", nlohmann::json(file_reply_commands).dump());
  replace_all(script, "@GLOBAL@", global_name);
  replace_all(script, "@SCHEME@", ipc_scheme);
  replace_all(script, "@HEADER@", kDocumentHeader);
  replace_all(script, "@PARAMETER@", kDocumentParameter);
  replace_all(script, "@BODY_HEADER@", kPacedBodyHeader);
  replace_all(script, "@REPLY_HEADER@", kReplyHeader);
  replace_all(script, "@BODY_ACK_EVERY@", std::to_string(kPacedBodyAhead / 4));
  return script;
}

}  // namespace platform::ipc
