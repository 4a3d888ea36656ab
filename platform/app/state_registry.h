#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>

#include "platform/base/fatal.h"
#include "platform/base/result.h"

namespace platform::app {

// The readable name of a type, as fatal messages show it.
std::string type_name(const std::type_info& type);

// The text a page gets when a command's `field` names a state never managed.
Error unmanaged_state(std::string_view field, std::string_view command);

// Values registered by type, each type once; they live until the process ends.
class StateRegistry {
 public:
  // False (and the value is dropped) when the type is registered already.
  template <class T>
  bool manage(T value) {
    std::lock_guard lock(mutex_);
    auto [it, inserted] = values_.try_emplace(std::type_index(typeid(T)), nullptr);
    if (!inserted) return false;
    it->second = std::make_shared<T>(std::move(value));
    return true;
  }

  // For values that cannot move (they hold their own locks).
  template <class T>
  bool manage_shared(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    auto [it, inserted] = values_.try_emplace(std::type_index(typeid(T)), nullptr);
    if (!inserted) return false;
    it->second = std::move(value);
    return true;
  }

  template <class T>
  T* try_get() {
    std::lock_guard lock(mutex_);
    auto it = values_.find(std::type_index(typeid(T)));
    return it == values_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  // A lookup of a type never registered is a programming error.
  template <class T>
  T& get() {
    if (T* value = try_get<T>()) return *value;
    fatal("state() called before manage() for " + type_name(typeid(T)));
  }

 private:
  std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace platform::app
