#include "platform/runtime/threads.h"

#include <pthread.h>

#include <cstring>
#include <memory>
#include <system_error>

#include "platform/base/fatal.h"

namespace platform::runtime {

void spawn_detached(std::function<void()> body, const std::string& fatal_prefix) {
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error& e) {
    fatal(fatal_prefix + ": " + e.what());
  }
}

namespace {
void* thread_entry(void* arg) {
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(arg));
  (*body)();
  return nullptr;
}
}  // namespace

Status run_with_stack(std::size_t stack_bytes, std::function<void()> body) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread{};
  auto* heap = new std::function<void()>(std::move(body));
  if (rc == 0) rc = pthread_create(&thread, &attr, thread_entry, heap);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete heap;
    return make_error(std::strerror(rc));
  }
  pthread_join(thread, nullptr);
  return {};
}

void set_current_thread_name(const std::string& name) {
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

}  // namespace platform::runtime
