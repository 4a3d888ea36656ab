/*
 * Checks the JSON reply made from a folder dialog's answer: a string with the folder's path, or
 * null when there is no usable local folder.
 */
#include "src/desktop_sync/folder_picker.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using dazo_desktop::desktop_sync::picked_folder_reply;
using platform::services::dialog::FilePath;

// An answer of nullopt means that the dialog gave no folder. A reply of nullptr becomes JSON null.
struct PickCase {
  const char* name;
  std::optional<FilePath> answer;
  nlohmann::json reply;
};

TEST(FolderPicker, ReplyForWhatTheDialogReported) {
  const PickCase cases[] = {
      {"cancelled or closed", std::nullopt, nullptr},
      {"a path exactly as reported", FilePath::path("/home/u/My \"Project\"/"), "/home/u/My \"Project\"/"},
      {"bytes that are not UTF-8 shown as U+FFFD", FilePath::path("/srv/caf\xe9/x\xff\xfe"),
       "/srv/caf\xef\xbf\xbd/x\xef\xbf\xbd\xef\xbf\xbd"},
      {"a local file address", FilePath::url("file:///home/u/a%20b/%C3%A9t%C3%A9"),
       "/home/u/a b/\xc3\xa9t\xc3\xa9"},
      {"a file address of localhost", FilePath::url("file://localhost/srv/p"), "/srv/p"},
      {"an address with bytes that are not UTF-8", FilePath::url("file:///srv/caf%E9"),
       "/srv/caf\xef\xbf\xbd"},
      {"a file address of another host", FilePath::url("file://nas/share/p"), nullptr},
      {"another scheme", FilePath::url("sftp://host/home/u/p"), nullptr},
      {"an encoded NUL", FilePath::url("file:///srv/a%00b"), nullptr},
      {"an encoded separator", FilePath::url("file:///srv/a%2Fb"), nullptr},
      {"not an address", FilePath::url("no address at all"), nullptr},
  };
  // Plain paths keep their trailing slash, and each byte that is not UTF-8 turns into one U+FFFD,
  // so \xff\xfe gives two. File addresses are percent-decoded and must have no host or localhost.
  // An encoded slash is refused because decoding it would turn one name into two path parts.
  for (const PickCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(picked_folder_reply(c.answer), c.reply);
  }
}

}  // namespace
