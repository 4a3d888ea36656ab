#pragma once

#include <functional>
#include <future>
#include <optional>
#include <string>
#include <utility>

#include "platform/services/dialog/file_path.h"

namespace platform::services::dialog {

// The desktop's folder-selection dialog (GTK's native file chooser, so a
// desktop portal serves it where one runs). It has no parent window, no
// starting folder and no filters; only its title can be set.
class FolderDialog {
 public:
  using Answer = std::optional<FilePath>;

  FolderDialog& set_title(std::string title) {
    title_ = std::move(title);
    return *this;
  }
  const std::string& title() const { return title_; }

  // Main thread only. Shows the dialog and returns at once; done runs later on
  // the main thread with the chosen folder, or nullopt when the dialog was
  // cancelled or closed.
  void show(std::function<void(Answer)> done) const;

  // Any thread: the dialog is shown on the main thread; the future holds its
  // answer once it closes.
  std::future<Answer> pick() const;

  // Any thread but the main one, which would wait on itself (fatal there):
  // shows the dialog and blocks until it closes.
  Answer pick_blocking() const;

 private:
  std::string title_;
};

}  // namespace platform::services::dialog
