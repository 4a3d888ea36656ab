#include "platform/ipc/bridge_script.h"

#include "platform/ipc/body_pace.h"
#include "platform/ipc/page_stream.h"

namespace platform::ipc {
namespace {

constexpr std::string_view kTemplate = R"JS((function () {
  "use strict";
  var NAME = "@GLOBAL@";
  var BASE = "@SCHEME@://localhost/";
  var HEADER = "@HEADER@";
  var BODY_HEADER = "@BODY_HEADER@";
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

  function invoke(cmd, args) {
    var raw = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
    sendsChannel = false;
    var body = raw ? args : JSON.stringify(args === undefined || args === null ? {} : args);
    // Only a call that gives the shell somewhere to send to must wait for the
    // document's token; the rest go at once.
    var needsToken = sendsChannel || cmd === "plugin:event|listen";
    var headers = { "Content-Type": raw ? "application/octet-stream" : "application/json" };
    // No arguments travel as no body at all: the engine then has nothing to
    // copy across to the shell, which reads an empty body as {}.
    var init = { method: "POST", headers: headers };
    if (raw || body !== "{}") init.body = body;
    var send = function (id) {
      if (id) headers[HEADER] = id;
      return nativeFetch(BASE + encodeURIComponent(cmd), init);
    };
    return (token !== null || !needsToken ? send(token) : ready.then(send)).then(function (res) {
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

std::string bridge_script(std::string_view global_name, std::string_view ipc_scheme) {
  std::string script(kTemplate);
  replace_all(script, "@GLOBAL@", global_name);
  replace_all(script, "@SCHEME@", ipc_scheme);
  replace_all(script, "@HEADER@", kDocumentHeader);
  replace_all(script, "@BODY_HEADER@", kPacedBodyHeader);
  replace_all(script, "@BODY_ACK_EVERY@", std::to_string(kPacedBodyAhead / 4));
  return script;
}

}  // namespace platform::ipc
