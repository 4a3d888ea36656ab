// The folder dialog service on a real GTK main loop (its own Xvfb): callers on
// other threads wait while the main thread shows the dialogs, and each gets
// its own dialog's answer.
#include "platform/services/dialog/folder_dialog.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/main_thread.h"
#include "tests/support/private_display.h"

namespace {

using platform::services::dialog::FilePath;
using platform::services::dialog::FolderDialog;

const auto* const kXvfb = ::testing::AddGlobalTestEnvironment(new dazo_test::PrivateDisplay([] {
  setenv("GDK_BACKEND", "x11", 1);
  // No desktop services: local files only, no settings daemon, no bus.
  setenv("GIO_USE_VFS", "local", 1);
  setenv("GIO_USE_VOLUME_MONITOR", "unix", 1);
  setenv("GSETTINGS_BACKEND", "memory", 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  platform::runtime::mark_main_thread();
}));

// Runs the main loop until the condition holds; false after a generous limit.
bool pump_until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}

// The shown folder dialogs with this title.
std::vector<GtkWidget*> shown_dialogs(const std::string& title) {
  std::vector<GtkWidget*> found;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* l = toplevels; l; l = l->next) {
    auto* window = GTK_WINDOW(l->data);
    if (GTK_IS_FILE_CHOOSER_DIALOG(window) && gtk_widget_get_visible(GTK_WIDGET(window)) &&
        title == (gtk_window_get_title(window) ? gtk_window_get_title(window) : "")) {
      found.push_back(GTK_WIDGET(window));
    }
  }
  g_list_free(toplevels);
  return found;
}

GtkWidget* wait_for_dialog(const std::string& title) {
  std::vector<GtkWidget*> found;
  EXPECT_TRUE(pump_until([&] { return !(found = shown_dialogs(title)).empty(); }));
  return found.empty() ? nullptr : found.front();
}

// Records the end of a widget, so a test can see the dialog freed.
void watch_finalized(GtkWidget* widget, std::atomic<bool>* gone) {
  g_object_weak_ref(
      G_OBJECT(widget), [](gpointer flag, GObject*) { static_cast<std::atomic<bool>*>(flag)->store(true); },
      gone);
}

// A caller on another thread, blocked in pick_blocking().
class BlockedCaller {
 public:
  explicit BlockedCaller(std::string title)
      : answer_(std::async(std::launch::async,
                           [title] { return FolderDialog().set_title(title).pick_blocking(); })) {}
  bool answered() { return answer_.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
  std::optional<FilePath> answer() {
    EXPECT_TRUE(pump_until([this] { return answered(); }));
    return answered() ? answer_.get() : std::nullopt;
  }

 private:
  std::future<std::optional<FilePath>> answer_;
};

TEST(FolderDialog, TheDialogIsATitledFolderChooserWithoutParent) {
  BlockedCaller caller("Pick one");
  GtkWidget* dialog = wait_for_dialog("Pick one");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialog)), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), nullptr);
  EXPECT_FALSE(caller.answered()) << "the caller waits for the dialog";

  std::atomic<bool> gone{false};
  watch_finalized(dialog, &gone);
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  EXPECT_EQ(caller.answer(), std::nullopt);
  EXPECT_TRUE(pump_until([&] { return gone.load(); })) << "an answered dialog is freed";
}

TEST(FolderDialog, EachCallerGetsItsOwnDialogsAnswer) {
  std::string parent = (std::filesystem::temp_directory_path() / "folder-dialog-XXXXXX").string();
  ASSERT_NE(mkdtemp(parent.data()), nullptr);
  const std::string folder = parent + "/my project \xc3\xa9";
  std::filesystem::create_directories(folder);
  BlockedCaller accepting("First");
  BlockedCaller closing("Second");
  BlockedCaller cancelling("Third");
  GtkWidget* first = wait_for_dialog("First");
  GtkWidget* second = wait_for_dialog("Second");
  GtkWidget* third = wait_for_dialog("Third");
  ASSERT_TRUE(first && second && third);

  // Closed as the window manager closes it.
  gtk_window_close(GTK_WINDOW(second));
  EXPECT_EQ(closing.answer(), std::nullopt);
  EXPECT_FALSE(accepting.answered());

  ASSERT_TRUE(gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(first), folder.c_str()));
  // The chooser takes the folder on a later turn of the main loop.
  ASSERT_TRUE(pump_until([&] {
    gchar* shown = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(first));
    const bool there = shown && folder == shown;
    g_free(shown);
    return there;
  }));
  gtk_dialog_response(GTK_DIALOG(first), GTK_RESPONSE_ACCEPT);
  const auto chosen = accepting.answer();
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->kind, FilePath::Kind::kPath);
  EXPECT_EQ(chosen->value, folder);

  EXPECT_FALSE(cancelling.answered());
  gtk_dialog_response(GTK_DIALOG(third), GTK_RESPONSE_CANCEL);
  EXPECT_EQ(cancelling.answer(), std::nullopt);
  std::filesystem::remove_all(parent);
}

}  // namespace
