#pragma once

#include <dlfcn.h>

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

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

// A table of a library's entry points, opened and bound once and then kept for
// the life of the process (what it made may live that long). The table's
// first member is its NativeLibrary; `bind_all(library, table)` binds the
// rest and says whether every one was found. Null when the library or any
// entry point is missing.
template <class Table, class BindAll>
const Table* keep_library_table(const std::string& soname, BindAll bind_all) {
  auto opened = NativeLibrary::open(soname);
  if (!opened) return nullptr;
  auto table = std::make_unique<Table>(Table{std::move(opened).value()});
  if (!bind_all(table->library, *table)) return nullptr;
  return table.release();
}

}  // namespace platform
