#pragma once

#include <dlfcn.h>

#include <string>
#include <type_traits>

#include "platform/base/handle.h"
#include "platform/base/result.h"

namespace platform {

// A shared library opened at run time, for an optional desktop service whose
// library may be missing. Closed when the last owner goes; callers that hand
// out what it made keep it for the life of the process.
class NativeLibrary {
 public:
  // Binds every symbol now, and keeps them out of the global namespace.
  static Result<NativeLibrary> open(const std::string& soname);

  const std::string& name() const { return name_; }

  // The symbol as a typed function pointer, or an error naming it.
  template <class Fn>
  requires std::is_function_v<std::remove_pointer_t<Fn>> Result<Fn> symbol(const char* symbol_name)
  const {
    void* address = address_of(symbol_name);
    if (!address) return make_error(name_ + " has no symbol " + symbol_name);
    return reinterpret_cast<Fn>(address);
  }

  // symbol() into a member of a table of entry points.
  template <class Fn>
  Status bind(const char* symbol_name, Fn& out) const {
    auto found = symbol<Fn>(symbol_name);
    if (!found) return found.error();
    out = *found;
    return {};
  }

 private:
  NativeLibrary(std::string name, void* handle) : name_(std::move(name)), handle_(handle) {}
  void* address_of(const char* symbol_name) const;

  std::string name_;
  Handle<void*, dlclose> handle_;
};

}  // namespace platform
