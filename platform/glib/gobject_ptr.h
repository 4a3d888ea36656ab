#pragma once

#include <glib-object.h>
#include <glib.h>

#include <string>
#include <utility>

#include "platform/base/handle.h"

namespace platform {

// A strong reference to a GObject. adopt() takes over a reference we were
// given ("transfer full"); retain() adds one of our own ("transfer none"),
// sinking a floating reference the way GTK widgets start out.
template <class T>
class GRef {
 public:
  GRef() = default;
  static GRef adopt(T* p) { return GRef(p); }
  static GRef retain(T* p) {
    if (p) g_object_ref_sink(G_OBJECT(p));
    return GRef(p);
  }
  GRef(const GRef& o) : p_(o.p_) {
    if (p_) g_object_ref(G_OBJECT(p_));
  }
  GRef& operator=(const GRef& o) {
    if (this != &o) {
      GRef copy(o);
      std::swap(p_, copy.p_);
    }
    return *this;
  }
  GRef(GRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  GRef& operator=(GRef&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  ~GRef() { reset(); }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  T* release() { return std::exchange(p_, nullptr); }
  void reset() {
    if (p_) g_object_unref(G_OBJECT(std::exchange(p_, nullptr)));
  }

 private:
  explicit GRef(T* p) : p_(p) {}
  T* p_ = nullptr;
};

// A gchar* we own ("transfer full" strings).
using GCharPtr = Handle<gchar*, g_free>;

inline std::string take_string(gchar* s) {
  GCharPtr owned(s);
  return owned ? std::string(owned.get()) : std::string();
}

// Owns a GError; out() hands a GError** to a C call.
class GErrorPtr : public Handle<GError*, g_error_free> {
 public:
  std::string message() const { return valid() ? std::string(get()->message) : std::string(); }
};

using GBytesPtr = Handle<GBytes*, g_bytes_unref>;
// A GVariant reference of ours: one given to us ("transfer full") or a
// floating one sunk.
using GVariantPtr = Handle<GVariant*, g_variant_unref>;

// A signal handler tied to the lifetime of its owner: disconnected when the
// owner goes, so the handler never runs on a freed object. The instance is
// held weakly, so an instance finalized first is simply not touched.
class SignalConnection {
 public:
  SignalConnection() { g_weak_ref_init(&instance_, nullptr); }
  SignalConnection(gpointer instance, gulong id) : id_(id) { g_weak_ref_init(&instance_, instance); }
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;
  SignalConnection(SignalConnection&& o) noexcept : SignalConnection() { take(o); }
  SignalConnection& operator=(SignalConnection&& o) noexcept {
    if (this != &o) {
      disconnect();
      take(o);
    }
    return *this;
  }
  ~SignalConnection() {
    disconnect();
    g_weak_ref_clear(&instance_);
  }
  void disconnect() {
    if (id_) {
      if (auto instance = GRef<GObject>::adopt(static_cast<GObject*>(g_weak_ref_get(&instance_)));
          instance && g_signal_handler_is_connected(instance.get(), id_))
        g_signal_handler_disconnect(instance.get(), id_);
    }
    g_weak_ref_set(&instance_, nullptr);
    id_ = 0;
  }

 private:
  void take(SignalConnection& o) {
    auto instance = GRef<GObject>::adopt(static_cast<GObject*>(g_weak_ref_get(&o.instance_)));
    g_weak_ref_set(&instance_, instance.get());
    id_ = std::exchange(o.id_, 0);
    g_weak_ref_set(&o.instance_, nullptr);
  }

  GWeakRef instance_;
  gulong id_ = 0;
};

}  // namespace platform
