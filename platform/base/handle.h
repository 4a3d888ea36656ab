#pragma once

#include <type_traits>
#include <utility>

namespace platform {

// Owns one C resource and gives it back with Release when it goes away. Empty
// is the value that holds nothing (nullptr for pointers, -1 for descriptors);
// Release is never called on it.
template <class T, auto Release, T Empty = T{}>
class Handle {
 public:
  Handle() = default;
  explicit Handle(T value) : value_(value) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : value_(std::exchange(other.value_, Empty)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) reset(std::exchange(other.value_, Empty));
    return *this;
  }
  ~Handle() { reset(); }

  T get() const { return value_; }
  bool valid() const { return value_ != Empty; }
  explicit operator bool() const { return valid(); }
  auto operator->() const requires std::is_pointer_v<T> { return value_; }
  // Gives the resource up without releasing it.
  T release() { return std::exchange(value_, Empty); }
  void reset(T value = Empty) {
    T old = std::exchange(value_, value);
    if (old != Empty) Release(old);
  }
  // For a C call that hands its result back through a T*; what was held is
  // released first.
  T* out() {
    reset();
    return &value_;
  }

 private:
  T value_ = Empty;
};

}  // namespace platform
