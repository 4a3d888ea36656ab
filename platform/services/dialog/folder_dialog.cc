#include "platform/services/dialog/folder_dialog.h"

#include <gtk/gtk.h>

#include <memory>
#include <utility>

#include "platform/base/fatal.h"
#include "platform/glib/gobject_ptr.h"
#include "platform/runtime/main_thread.h"

namespace platform::services::dialog {
namespace {

// One shown dialog. The "response" handler owns it: it is freed with the
// handler's closure when the dialog object goes away.
struct ShownDialog {
  GRef<GtkFileChooserNative> dialog;
  std::function<void(FolderDialog::Answer)> done;
};

FolderDialog::Answer chosen_folder(GtkFileChooser* chooser) {
  GRef<GFile> file = GRef<GFile>::adopt(gtk_file_chooser_get_file(chooser));
  if (!file) return std::nullopt;
  if (gchar* path = g_file_get_path(file.get())) return FilePath::path(take_string(path));
  return FilePath::url(take_string(g_file_get_uri(file.get())));
}

void on_response(GtkNativeDialog* native, gint response, gpointer data) noexcept {
  auto* shown = static_cast<ShownDialog*>(data);
  if (!shown->done) return;
  FolderDialog::Answer answer;
  if (response == GTK_RESPONSE_ACCEPT) answer = chosen_folder(GTK_FILE_CHOOSER(native));
  auto done = std::exchange(shown->done, nullptr);
  // Drop our reference once this signal emission is over; the dialog then
  // goes, and this record with it.
  runtime::post_to_main(
      [dialog = std::make_shared<GRef<GtkFileChooserNative>>(std::move(shown->dialog))] { dialog->reset(); });
  try {
    done(std::move(answer));
  } catch (...) {
    // The caller's own failure; the dialog is answered either way.
  }
}

void free_shown(gpointer data, GClosure*) noexcept { delete static_cast<ShownDialog*>(data); }

}  // namespace

void FolderDialog::show(std::function<void(Answer)> done) const {
  GtkFileChooserNative* native = gtk_file_chooser_native_new(
      title_.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
  auto* shown = new ShownDialog{GRef<GtkFileChooserNative>::adopt(native), std::move(done)};
  g_signal_connect_data(native, "response", G_CALLBACK(on_response), shown, free_shown, GConnectFlags(0));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

std::future<FolderDialog::Answer> FolderDialog::pick() const {
  auto promise = std::make_shared<std::promise<Answer>>();
  std::future<Answer> answer = promise->get_future();
  runtime::post_to_main([dialog = *this, promise] {
    dialog.show([promise](Answer chosen) { promise->set_value(std::move(chosen)); });
  });
  return answer;
}

FolderDialog::Answer FolderDialog::pick_blocking() const {
  if (runtime::on_main_thread()) fatal("a blocking folder dialog was asked for on the main thread");
  std::future<Answer> answer = pick();
  try {
    return answer.get();
  } catch (const std::future_error&) {
    // The main loop dropped the job without showing the dialog.
    return std::nullopt;
  }
}

}  // namespace platform::services::dialog
