#include "platform/runtime/main_thread.h"

#include <glib.h>

#include <atomic>
#include <thread>

#include "platform/runtime/sanitizers.h"

namespace platform::runtime {
namespace {

std::atomic<std::thread::id> g_main_thread{};

gboolean run_job(gpointer data) {
  auto* job = static_cast<std::function<void()>*>(data);
  mark_take_over(job);
  (*job)();
  return G_SOURCE_REMOVE;
}

void free_job(gpointer data) {
  // A dropped source frees the job without running it, maybe on another thread.
  mark_take_over(data);
  delete static_cast<std::function<void()>*>(data);
}

}  // namespace

void mark_main_thread() { g_main_thread.store(std::this_thread::get_id()); }

bool on_main_thread() { return g_main_thread.load() == std::this_thread::get_id(); }

void post_to_main(std::function<void()> job) {
  auto* heap = new std::function<void()>(std::move(job));
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_job, heap, free_job);
  mark_hand_over(heap);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

}  // namespace platform::runtime
