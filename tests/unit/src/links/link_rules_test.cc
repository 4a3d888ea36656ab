/*
 * Tests how launch arguments turn into file links, how links are queued or sent, and which files
 * can be read back afterwards. route_link records the canonical path of an existing file in
 * opened_files and queues the file link until seated is set; read_opened_file then gives bytes
 * just for what was recorded. The later tests route a file first and then change what its path
 * leads to, or race a second thread against the routing or the reading.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "src/channel/channel_config.h"
#include "src/links/argument_rule.h"
#include "src/links/deep_link_urls.h"
#include "src/links/launch_arguments.h"
#include "src/links/link_route.h"
#include "src/links/opened_files.h"
#include "src/state/desktop.h"

namespace {

namespace fs = std::filesystem;
using namespace dazo_desktop;
using links::file_link_for_argument;

// Gives a test its own tree with a plain file, one in a subdirectory, one whose name needs
// percent-encoding, a link to a file and a link to nothing.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "links-XXXXXX").string();
    // mkdtemp fills in the X's in place, hence the writable string. The root is made canonical
    // because the temporary directory may itself lie behind a link, and the tests compare with
    // canonical paths.
    root = fs::canonical(::mkdtemp(templ.data()));
    fs::create_directory(root / "dir");
    write(root / "a b.txt", "first");
    write(root / "dir" / "inner.txt", "inner");
    write(root / "odd %#?.txt", "odd");
    fs::create_symlink(root / "a b.txt", root / "link.txt");
    fs::create_symlink(root / "missing", root / "dangling");
  }
  // remove_all deletes links themselves and does not follow them to their targets.
  void TearDown() override { fs::remove_all(root); }

  // Writing to an existing name truncates that file in place, so it keeps its inode and still
  // counts as the file that was opened.
  static void write(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
  // The tail must already be percent-encoded; it is appended as it stands.
  std::string url(const std::string& tail) const { return "file://" + root.string() + tail; }

  // No page is seated yet on this desktop, so file links routed on it wait in pending_links until
  // a test sets the flag or flushes them.
  std::unique_ptr<state::Desktop> make_desktop() {
    auto config =
        channel::make_channel_config("https://home.example", "auth.example", channel::ReleaseChannel::Dev);
    return std::make_unique<state::Desktop>(*config, std::nullopt, state::Prefs{});
  }

  fs::path root;
};

TEST_F(Files, ArgumentRule) {
  const std::string r = root.string();
  struct Row {
    std::string arg;
    std::optional<std::string> cwd;
    std::optional<std::string> expected;
  };
  // An absolute argument needs no directory, while a relative one gives nothing unless the
  // directory is absolute. The odd name shows why encoding matters: a bare "#" or "?" would start
  // a fragment or a query, and a bare "%" an escape. A leading "-" rules an argument out even when
  // a real path follows it, and directories, devices and dangling links give no link at all.
  const std::vector<Row> rows = {
      {r + "/a b.txt", std::nullopt, url("/a%20b.txt")},
      {"a b.txt", r, url("/a%20b.txt")},
      {"a b.txt", r + "/", url("/a%20b.txt")},
      {"dir/inner.txt", r, url("/dir/inner.txt")},
      {"../a b.txt", r + "/dir", url("/a%20b.txt")},  // the address writes the dot segments out
      {"odd %#?.txt", r, url("/odd%20%25%23%3F.txt")},
      {r + "/link.txt", std::nullopt, url("/link.txt")},  // routed under the link's own name
      {"a b.txt", std::nullopt, std::nullopt},            // relative without a directory
      {"a b.txt", std::string(), std::nullopt},           // an empty directory text gives no absolute path
      {"a b.txt", std::string("relative/dir"), std::nullopt},
      {r + "/dir", std::nullopt, std::nullopt},
      {r + "/nothing-here", std::nullopt, std::nullopt},
      {r + "/dangling", std::nullopt, std::nullopt},
      {"/dev/null", std::nullopt, std::nullopt},
      {"-", r, std::nullopt},
      {"-v", r, std::nullopt},
      {"--open=" + r + "/a b.txt", r, std::nullopt},
      {"-" + r + "/a b.txt", std::nullopt, std::nullopt},
      {"dazo://open/x", r, std::nullopt},
      {"https://example.com/a", r, std::nullopt},
      {"x://" + r + "/a b.txt", r, std::nullopt},
      {"", r, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {std::string("\xff") + "a b.txt", r, std::nullopt},                       // not UTF-8: skipped
      {r + "/a b.txt" + std::string("\0junk", 5), std::nullopt, std::nullopt},  // never cut at a NUL
  };
  for (const auto& row : rows) {
    SCOPED_TRACE("arg '" + row.arg + "' cwd " + (row.cwd ? "'" + *row.cwd + "'" : "absent"));
    EXPECT_EQ(file_link_for_argument(row.arg, row.cwd), row.expected);
  }
}

TEST_F(Files, StartupFileUrlsPassOverTheProgramAndKeepArgumentOrder) {
  const std::vector<std::string> args = {
      root.string() + "/a b.txt",  // the program's own path is never routed
      "dir/inner.txt",
      "-x",
      "dazo://open/y",
      root.string() + "/a b.txt",
      "missing"};
  // Of the six arguments two remain. The path of "a b.txt" is passed over in first place, where it
  // is the program, and taken in fifth place, where it is an argument.
  EXPECT_EQ(links::startup_file_urls(args, root.string()),
            (std::vector<std::string>{url("/dir/inner.txt"), url("/a%20b.txt")}));
  EXPECT_TRUE(links::startup_file_urls({"prog"}, root.string()).empty());
  // A list without even a program name must not be read past its end.
  EXPECT_TRUE(links::startup_file_urls({}, root.string()).empty());
}

// What a second launch hands over: its file arguments as it resolves them
// itself, everything else as it was given.
TEST_F(Files, ALaunchResolvesItsOwnFileArgumentsBeforeHandingThemOver) {
  const std::string r = root.string();
  const std::vector<std::string> given = {"prog",          "link.txt", "dir/../a b.txt",
                                          r + "/link.txt", "-v",       "dazo://open/x",
                                          "missing",       r + "/dir", "/proc/self/environ"};
  // The list keeps its length and order. Links and dot segments are resolved by the launching
  // process, which is what "/proc/self/environ" shows: "self" becomes this process's own number,
  // because in the receiving process it would name the receiver.
  const std::vector<std::string> sent = {
      "prog",         r + "/a b.txt", r + "/a b.txt",
      r + "/a b.txt", "-v",           "dazo://open/x",
      "missing",      r + "/dir",     "/proc/" + std::to_string(::getpid()) + "/environ"};
  EXPECT_EQ(links::resolve_launch_arguments(given, r), sent);
  // Without a usable directory relative names stay as they are.
  EXPECT_EQ(links::resolve_launch_arguments({"prog", "link.txt"}, ""),
            (std::vector<std::string>{"prog", "link.txt"}));
}

TEST(DeepLinkAnnouncement, OnlyACleanArrayOfUrlTextsIsRouted) {
  using nlohmann::json;
  // Texts come back as the URL parser writes them. The scheme is put in lower case, but the host
  // "Open" and the escape "%7e" of a dazo address stay as given; for https the host is put in
  // lower case too and the empty path becomes "/".
  EXPECT_EQ(links::deep_link_urls(json::array({"dazo://open/x", "DAZO://Open/%7e"})),
            (std::vector<std::string>{"dazo://open/x", "dazo://Open/%7e"}));
  EXPECT_EQ(links::deep_link_urls(json::array({"HTTPS://EXAMPLE.com"})),
            (std::vector<std::string>{"https://example.com/"}));
  // An empty array is valid and gives an empty list, which differs from the nullopt of a dropped
  // payload.
  EXPECT_EQ(links::deep_link_urls(json::array()), std::vector<std::string>{});
  // One bad element drops the whole announcement, including the good address in front of it.
  const std::vector<std::pair<const char*, json>> dropped = {
      {"one element no URL", json::array({"dazo://open/x", "not a url"})},
      {"an element not a text", json::array({"dazo://open/x", 3})},
      {"nested array", json::array({json::array({"dazo://open/x"})})},
      {"a bare text", json("dazo://open/x")},
      {"an object", json{{"url", "dazo://open/x"}}},
      {"null", json()},
      {"invalid UTF-8", json::array({std::string("dazo://open/\xff")})},
  };
  for (const auto& [name, payload] : dropped) EXPECT_EQ(links::deep_link_urls(payload), std::nullopt) << name;
}

TEST_F(Files, FileLinksWaitInArrivalOrderUntilSeatedThenGoAtOnce) {
  auto desktop = make_desktop();
  using links::LinkRoute;
  using links::route_link;
  const std::string a = url("/a%20b.txt"), via_link = url("/link.txt"), inner = url("/dir/inner.txt");
  const std::string gone = url("/nothing-here");

  // With no page seated, file links are queued, even one whose file does not exist. Other
  // addresses go at once, and so do a bare path and a file address that names a foreign host.
  EXPECT_EQ(route_link(*desktop, a), LinkRoute::Queued);
  EXPECT_EQ(route_link(*desktop, "dazo://open/x"), LinkRoute::Send);
  EXPECT_EQ(route_link(*desktop, "https://example.com/"), LinkRoute::Send);
  EXPECT_EQ(route_link(*desktop, "/bare/path"), LinkRoute::Send);
  EXPECT_EQ(route_link(*desktop, "file://elsewhere.example/" + root.string() + "/a%20b.txt"),
            LinkRoute::Send);
  EXPECT_EQ(route_link(*desktop, gone), LinkRoute::Queued);
  EXPECT_EQ(route_link(*desktop, via_link), LinkRoute::Queued);
  EXPECT_EQ(route_link(*desktop, a), LinkRoute::Queued);
  // Queued as received, not canonicalised, duplicates kept.
  EXPECT_EQ(desktop->pending_links, (std::vector<std::string>{a, gone, via_link, a}));
  // The set holds canonical paths, each once; a missing file is not recorded.
  EXPECT_EQ(desktop->opened_files.paths(), (std::set<std::string>{root.string() + "/a b.txt"}));

  // The flag is set directly, without the flush, so the four links stay in the list and an
  // unchanged size proves that the new one was not added. A link sent at once is recorded in
  // opened_files all the same.
  desktop->seated.store(true);
  EXPECT_EQ(route_link(*desktop, inner), LinkRoute::Send);
  EXPECT_EQ(desktop->pending_links.size(), 4u);
  EXPECT_TRUE(desktop->opened_files.contains(root.string() + "/dir/inner.txt"));
}

TEST_F(Files, ReadingOpenedFiles) {
  auto desktop = make_desktop();
  // The length is given because the text starts with a NUL; the invalid byte and the CR LF would
  // show any treatment as text.
  write(root / "bin.dat", std::string("\x00\x01\xff\r\n", 5));
  write(root / "empty", "");
  write(root / "replaced", "old");
  write(root / "deleted", "soon gone");
  write(root / "never", "never opened");
  // Routing records these paths, the directory among them. "dir/inner.txt" and "never" are left
  // out, so they exist on disk and must still be refused.
  for (const char* name : {"a b.txt", "bin.dat", "empty", "replaced", "deleted", "dir"})
    ASSERT_NE(links::route_link(*desktop, "file://" + root.string() + "/" + name), links::LinkRoute::Send);
  ASSERT_EQ(links::route_link(*desktop, url("/a%20b.txt")), links::LinkRoute::Queued);
  // Deleted after it was recorded: the refusal reads the same as for a file that was never opened.
  fs::remove(root / "deleted");
  write(root / "replaced", "new contents");  // rewritten in place: still the file that was opened

  const std::string r = root.string();
  const std::string refused = links::kNotOpenedText, not_file = links::kNotFileUrlText;
  struct Row {
    std::string path;
    std::optional<std::string> bytes;  // else the rejection text
    std::string error;
  };
  const std::vector<Row> rows = {
      {r + "/a b.txt", "first", ""},
      {url("/a%20b.txt"), "first", ""},
      {"file://localhost" + r + "/a%20b.txt", "first", ""},
      {r + "/link.txt", "first", ""},
      {r + "/dir/../a b.txt", "first", ""},
      {r + "/./a b.txt", "first", ""},
      {r + "/bin.dat", std::string("\x00\x01\xff\r\n", 5), ""},
      {r + "/empty", std::string(), ""},
      {r + "/replaced", "new contents", ""},
      {r + "/deleted", std::nullopt, refused},
      {r + "/dir/inner.txt", std::nullopt, refused},
      {r + "/never", std::nullopt, refused},
      {r + "/dangling", std::nullopt, refused},
      {"", std::nullopt, refused},
      {"a b.txt", std::nullopt, refused},
      {"FILE://" + r + "/a%20b.txt", std::nullopt, refused},
      {"file", std::nullopt, refused},
      {r + "/a b.txt" + std::string("\0", 1), std::nullopt, refused},
      {r + "/a b.txt" + std::string("\0/../never", 10), std::nullopt, refused},
      {"file://elsewhere.example" + r + "/a%20b.txt", std::nullopt, not_file},
      {"file:", std::nullopt, refused},  // converts to "/", which was never opened
      {"file://[oops" + r, std::nullopt, not_file},
      {url("/a%20b.txt%00"), std::nullopt, not_file},
      {url("/dir%2Finner.txt"), std::nullopt, not_file},
      {r + "/dir", std::nullopt, "Is a directory"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE("path '" + row.path + "'");
    auto got = links::read_opened_file(*desktop, row.path);
    if (row.bytes) {
      ASSERT_TRUE(got.ok()) << got.message();
      EXPECT_EQ(std::string(got->begin(), got->end()), *row.bytes);
    } else {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.message(), row.error);
    }
  }
}

TEST_F(Files, AnOpenedFileThatBecomesALinkIsNotFollowed) {
  auto desktop = make_desktop();
  write(root / "secret", "not for the page");
  ASSERT_EQ(links::route_link(*desktop, url("/a%20b.txt")), links::LinkRoute::Queued);
  // The recorded path stays in opened_files while its name now leads to another file, so a check
  // by the recorded text alone would hand out the secret.
  fs::remove(root / "a b.txt");
  fs::create_symlink(root / "secret", root / "a b.txt");
  auto got = links::read_opened_file(*desktop, root.string() + "/a b.txt");
  EXPECT_FALSE(got.ok());
}

TEST_F(Files, AFileNamedThroughALinkAndDotDotIsRoutedAsTheFileExamined) {
  // ln/.. is dir on the disk, but the bare root when ".." is taken by its letters.
  fs::create_directories(root / "dir" / "sub");
  // Both candidates exist with different contents, so a wrong resolution shows up as the wrong
  // text and not merely as an error.
  write(root / "dir" / "f.txt", "the file named");
  write(root / "f.txt", "a file beside the link");
  fs::create_symlink(root / "dir" / "sub", root / "ln");
  const std::string r = root.string();
  // On disk ln leads to dir/sub, its parent is dir, and the file is dir/f.txt. By its letters
  // alone "ln/../f.txt" shrinks to "f.txt" beside the link. The three spellings cover an absolute
  // path, a relative one, and one with extra dots and a trailing slash on the directory.
  for (const auto& [arg, cwd] :
       {std::pair<std::string, std::optional<std::string>>{r + "/ln/../f.txt", std::nullopt},
        {"ln/../f.txt", r},
        {"./ln/./../f.txt", r + "/"}}) {
    SCOPED_TRACE(arg);
    auto link = file_link_for_argument(arg, cwd);
    ASSERT_TRUE(link.has_value());
    // The link must hold the resolved path: a URL parser removes ".." by its letters and would
    // turn the unresolved spelling into the other file.
    EXPECT_EQ(*link, url("/dir/f.txt"));
    auto desktop = make_desktop();
    links::route_link(*desktop, *link);
    // Reading through the same link shows that the address, the recorded path and the file
    // examined agree.
    auto bytes = links::read_opened_file(*desktop, *link);
    ASSERT_TRUE(bytes.ok()) << bytes.message();
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "the file named");
  }
}

// A link routed while another thread seats the page is either taken by that
// flush or sent at once; it never waits in the list after the flush.
TEST_F(Files, NoFileLinkIsStrandedWhileThePageIsSeated) {
  auto desktop = make_desktop();
  const std::string link = url("/a%20b.txt");
  constexpr int kRounds = 20000;
  // round gives the turn to the seating thread and done gives it back.
  std::atomic<int> round{-1};
  std::atomic<int> done{0};
  // A plain vector used by both threads: the main thread touches it before it stores round and
  // after it has seen done, the other thread in between, so the two atomics keep the accesses
  // apart.
  std::vector<std::string> flushed;
  std::thread seat([&] {
    // The delay before the flush is (i * 37) % 8192 turns: 37 for round 1 and 22 for round 222. As
    // 37 is odd, 8192 rounds in a row go through every delay from 0 to 8191 once, so 20000 rounds
    // meet each at least twice. The fence keeps the compiler from dropping the empty loop.
    for (int i = 0; i < kRounds; ++i) {
      while (round.load() != i) {
      }
      // Land the flush at every moment of the routing, from its start to its end.
      for (int spin = (i * 37) % 8192; spin > 0; --spin) std::atomic_signal_fence(std::memory_order_seq_cst);
      flushed = links::seat_and_take_pending(*desktop);
      ++done;
    }
  });
  int stranded = 0;
  for (int i = 0; i < kRounds; ++i) {
    // Both resets must come before round is stored, while the other thread is still waiting; later
    // they could undo its flush.
    desktop->seated.store(false);
    flushed.clear();
    round.store(i);
    const auto route = links::route_link(*desktop, link);
    while (done.load() != i + 1) {
    }
    std::lock_guard lock(desktop->pending_links_mutex);
    // The link has arrived if it was sent at once or if this round's flush held exactly that one
    // link. Anything still in the list counts as stranded as well.
    const bool delivered = route == links::LinkRoute::Send || flushed == std::vector<std::string>{link};
    if (!delivered || !desktop->pending_links.empty()) ++stranded;
    // Emptied so that one stranded link is not counted again in the following rounds.
    desktop->pending_links.clear();
  }
  seat.join();
  EXPECT_EQ(stranded, 0) << "of " << kRounds << " rounds";
}

// A read that hangs fails the test instead of the run; a FIFO it waits on is
// given a writer so the reading thread can end.
std::optional<platform::Result<platform::ipc::Bytes>> read_within(state::Desktop& desktop,
                                                                  const std::string& path) {
  std::promise<platform::Result<platform::ipc::Bytes>> done;
  auto answer = done.get_future();
  // The thread uses locals by reference, so it is joined on both ways out of the function.
  std::thread reader([&] { done.set_value(links::read_opened_file(desktop, path)); });
  if (answer.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
    reader.join();
    return answer.get();
  }
  // Opening a FIFO this way does not wait: it fails at once when nobody reads it, and otherwise
  // the open and close give the blocked reader its end of file.
  int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
  if (writer >= 0) ::close(writer);
  reader.join();
  return std::nullopt;
}

TEST_F(Files, OnlyTheVeryRegularFileThatWasOpenedIsRead) {
  auto desktop = make_desktop();
  const fs::path big = root / "big sparse";
  for (const char* name : {"fifo later", "renamed over", "device later"}) write(root / name, "opened");
  write(big, "");
  ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);
  // Routing accepts the FIFO too and records it; it is refused when it is read.
  for (const char* name : {"fifo later", "renamed over", "device later", "big sparse", "fifo"})
    ASSERT_EQ(links::route_link(*desktop, "file://" + root.string() + "/" + name), links::LinkRoute::Queued);

  // Each newcomer is made before the opened file goes, so it cannot reuse its inode.
  ASSERT_EQ(::mkfifo((root / "new fifo").c_str(), 0600), 0);
  fs::rename(root / "new fifo", root / "fifo later");
  write(root / "new", "another file");
  fs::rename(root / "new", root / "renamed over");
  // Grown in place, so still the opened file, and too big to hold.
  fs::resize_file(big, (std::uintmax_t{256} << 20) + 1);
  // Making a device node takes privilege. Without root the file stays the one that was opened, and
  // its row below expects the read to succeed.
  const bool can_mknod = ::geteuid() == 0;
  if (can_mknod) {
    ASSERT_EQ(::mknod((root / "new device").c_str(), S_IFCHR | 0600, ::makedev(1, 3)), 0);  // /dev/null
    fs::rename(root / "new device", root / "device later");
  }

  const std::string refused = "DAZO can only read files you opened with it";
  // "opened" marks a read that should succeed; the other texts are the expected errors. Files
  // replaced under their name fail as not opened, whereas "fifo" is still the object that was
  // routed and fails for its kind. The sparse file is 268435457 bytes long, one past 256 MiB.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"fifo later", refused},
      {"renamed over", refused},
      {"device later", can_mknod ? refused : "opened"},
      {"fifo", "DAZO can only read regular files"},
      {"big sparse", "DAZO cannot read a file larger than 256 MiB"},
  };
  for (const auto& [name, text] : rows) {
    SCOPED_TRACE(name);
    auto got = read_within(*desktop, root.string() + "/" + name);
    if (!got) {
      ADD_FAILURE() << "the read did not end";
      // Goes on with the next row, so one read that hangs does not hide the results of the others.
      continue;
    }
    if (text == "opened") {
      ASSERT_TRUE(got->ok()) << got->message();
    } else {
      EXPECT_FALSE(got->ok()) << "read instead of refused";
      if (!got->ok()) {
        EXPECT_EQ(got->message(), text);
      }
    }
  }
}

// The parent is swapped for a link to another directory and back, without a
// gap, while the page reads; no read may reach the other directory.
TEST_F(Files, AParentSwappedForALinkNeverLeadsElsewhere) {
  auto desktop = make_desktop();
  fs::create_directory(root / "d");
  fs::create_directory(root / "other");
  write(root / "d" / "f.txt", "opened");
  write(root / "other" / "f.txt", "secret");
  fs::create_symlink(root / "other", root / "swap");
  // Routed while d is still the real directory, so the recorded path is that of the file holding
  // "opened".
  ASSERT_EQ(links::route_link(*desktop, url("/d/f.txt")), links::LinkRoute::Queued);

  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    // Both strings are built before the loop, which leaves nothing but the swap inside it.
    const std::string d = (root / "d").string(), swap = (root / "swap").string();
    // RENAME_EXCHANGE trades the two names in a single step, so d exists at every moment, either
    // as the directory or as the link. If the call fails the loop ends.
    while (!stop.load())
      if (::renameat2(AT_FDCWD, d.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE) != 0) break;
  });
  int read_back = 0, leaked = 0;
  for (int i = 0; i < 20000 && leaked == 0; ++i) {
    auto got = links::read_opened_file(*desktop, root.string() + "/d/f.txt");
    // A refusal is a proper answer while the link is in place, so it counts neither way.
    if (!got.ok()) continue;
    const std::string bytes(got->begin(), got->end());
    if (bytes == "opened")
      ++read_back;
    else
      ++leaked;
  }
  stop.store(true);
  swapper.join();
  EXPECT_EQ(leaked, 0) << "a read followed the swapped-in link";
  // Without this the test would also pass if every read had been refused.
  EXPECT_GT(read_back, 0) << "the file itself was never read";
}

}  // namespace
