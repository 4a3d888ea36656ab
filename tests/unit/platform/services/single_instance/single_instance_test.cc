/*
 * Exercises how several launches of a program settle on one owner, using real Unix sockets,
 * threads and child processes. claim_endpoint either makes the caller the Owner of a listening
 * socket or hands its launch to the process that has one. A Listener built on the owner's socket
 * passes received launches to an Inbox, where a test waits for the count it expects. Other cases
 * write raw bytes to the socket to play broken, slow or foreign peers. The last group checks which
 * directories instance_directory creates, accepts and refuses for an id under XDG_RUNTIME_DIR or
 * /tmp.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/single_instance/instance_directory.h"
#include "platform/services/single_instance/instance_endpoint.h"
#include "platform/services/single_instance/launch_message.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::services::single_instance;
using namespace std::chrono_literals;

// A fresh directory for one test, removed with its contents at the end. mkdtemp creates it with
// mode 0700 and writes the final name over the X's, which is why the template is a mutable string.
class TempDir {
 public:
  TempDir() {
    std::string templ = (fs::temp_directory_path() / "single-instance-XXXXXX").string();
    path_ = ::mkdtemp(templ.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Collects what the listener hands on, so a test can wait for a count.
class Inbox {
 public:
  void put(Launch launch) {
    {
      std::lock_guard lock(mutex_);
      launches_.push_back(std::move(launch));
    }
    // Notified after the lock is released, so a woken waiter can take the mutex at once.
    changed_.notify_all();
  }
  // Returns a copy of all launches so far, which may be more than count, or fewer if 30 seconds
  // pass. Callers therefore check the size or use at().
  std::vector<Launch> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 30s, [&] { return launches_.size() >= count; });
    return launches_;
  }
  // Does not wait; it serves to show that nothing has arrived up to now.
  std::size_t size() {
    std::lock_guard lock(mutex_);
    return launches_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Launch> launches_;
};

// Claims the endpoint with an empty launch and moves the listening socket out of the result. A
// failed claim, or one that finds another owner, gives an invalid descriptor.
platform::UniqueFd own_endpoint(const fs::path& dir) {
  auto claim = claim_endpoint(dir, Launch{});
  EXPECT_TRUE(claim.ok()) << (claim ? "" : claim.message());
  if (!claim || !std::holds_alternative<Owner>(*claim)) return {};
  return std::move(std::get<Owner>(*claim).socket);
}

// Gives an invalid descriptor when nobody accepts the connection. The path and its ending NUL have
// to fit in sun_path.
platform::UniqueFd connect_to(const fs::path& socket_path) {
  platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, socket_path.c_str());
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return {};
  return fd;
}

// Sends raw bytes and tells whether the owner acknowledged them.
bool sent_and_acknowledged(const fs::path& socket_path, const std::string& bytes, bool close_write = true) {
  auto fd = connect_to(socket_path);
  if (!fd) return false;
  // Bounds the wait for the answer, so an owner that neither answers nor hangs up makes the result
  // false after 20 seconds instead of blocking the test.
  timeval tv{20, 0};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  if (!write_all(fd.get(), bytes)) return false;
  // Closing only the write side shows the owner the end of the bytes while its answer can still
  // come back. With close_write false the owner sees a peer that has gone quiet, not one that has
  // finished.
  if (close_write) ::shutdown(fd.get(), SHUT_WR);
  char answer = 0;
  // A hang-up makes recv return 0 and a timeout or reset makes it return -1, so both count as not
  // acknowledged.
  return ::recv(fd.get(), &answer, 1, 0) == 1 && answer == static_cast<char>(kAck);
}

// Lowest byte first, as the frame's numbers are written: u32(5) is 05 00 00 00.
std::string u32(std::uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  return out;
}

TEST(SingleInstanceEndpoint, SecondLaunchHandsItsArgumentsAndDirectoryToTheOwner) {
  TempDir dir;
  Inbox inbox;
  // Declared after the inbox it writes to, so it is destroyed before it.
  Listener listener(own_endpoint(dir.path()), [&](Launch l) { inbox.put(std::move(l)); });

  // Bytes pass as they are: empty texts, NULs cannot occur, but invalid UTF-8 can.
  Launch launch{{"/usr/bin/prog", "", "relative name.txt", std::string("\xff\xfe bad", 6), "dazo://open/x"},
                "/home/someone/dir with space"};
  auto claim = claim_endpoint(dir.path(), launch);
  ASSERT_TRUE(claim.ok()) << claim.message();
  EXPECT_TRUE(std::holds_alternative<HandedOver>(*claim));
  auto got = inbox.wait_for(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].args, launch.args);
  EXPECT_EQ(got[0].cwd, launch.cwd);
}

TEST(SingleInstanceEndpoint, SocketOfADeadOwnerIsTakenOver) {
  TempDir dir;
  {
    auto stale = own_endpoint(dir.path());
    ASSERT_TRUE(stale.valid());
  }  // closed: the socket file stays, nobody listens
  // Closing a Unix socket does not unlink its file, and a connect to such a leftover is refused.
  // The claim has to get past that file and still end as Owner.
  ASSERT_TRUE(fs::exists(dir.path() / kSocketName));
  auto claim = claim_endpoint(dir.path(), Launch{{"prog"}, "/"});
  ASSERT_TRUE(claim.ok()) << claim.message();
  ASSERT_TRUE(std::holds_alternative<Owner>(*claim));

  Inbox inbox;
  Listener listener(std::move(std::get<Owner>(*claim).socket), [&](Launch l) { inbox.put(std::move(l)); });
  // The owner's own launch above never goes through the socket, so the first entry in the inbox is
  // this one.
  auto next = claim_endpoint(dir.path(), Launch{{"prog", "a"}, "/"});
  ASSERT_TRUE(next.ok()) << next.message();
  EXPECT_TRUE(std::holds_alternative<HandedOver>(*next));
  EXPECT_EQ(inbox.wait_for(1).at(0).args, (std::vector<std::string>{"prog", "a"}));
}

// Each round leaves a stale socket file and lets eight threads claim it at once. Whatever the
// interleaving, one must win and the other seven must hand over, with no claim failing; several
// rounds give a rare interleaving more chances to appear.
TEST(SingleInstanceEndpoint, StartersRacingOverAStaleSocketLeaveOneOwner) {
  for (int round = 0; round < 5; ++round) {
    TempDir dir;
    { auto stale = own_endpoint(dir.path()); }
    constexpr int kStarters = 8;
    std::atomic<int> owners{0}, handed{0}, failed{0};
    Inbox inbox;
    // If the claim went wrong, several threads could win; the mutex keeps their assignments apart
    // so that the owner count can report it.
    std::mutex listener_mutex;
    std::unique_ptr<Listener> listener;
    std::vector<std::thread> starters;
    for (int i = 0; i < kStarters; ++i) {
      starters.emplace_back([&, i] {
        auto claim = claim_endpoint(dir.path(), Launch{{"prog", std::to_string(i)}, "/"});
        if (!claim) {
          ++failed;
        } else if (std::holds_alternative<Owner>(*claim)) {
          ++owners;
          std::lock_guard lock(listener_mutex);
          // The winner starts listening in its own thread and not after the joins, so the launches
          // of the other starters have a reader while those threads are still running.
          listener = std::make_unique<Listener>(std::move(std::get<Owner>(*claim).socket),
                                                [&](Launch l) { inbox.put(std::move(l)); });
        } else {
          ++handed;
        }
      });
    }
    for (auto& t : starters) t.join();
    EXPECT_EQ(owners.load(), 1) << "round " << round;
    EXPECT_EQ(failed.load(), 0) << "round " << round;
    EXPECT_EQ(handed.load(), kStarters - 1) << "round " << round;
    // A claim that reports HandedOver must also have delivered, so seven launches have to be in
    // the inbox.
    EXPECT_EQ(inbox.wait_for(kStarters - 1).size(), static_cast<std::size_t>(kStarters - 1));
  }
}

TEST(SingleInstanceEndpoint, BrokenFramesAreDroppedAndTheOwnerGoesOn) {
  TempDir dir;
  Inbox inbox;
  // The 2 second limit is what ends the stalled peer further down; sent_and_acknowledged itself
  // would wait up to 20.
  Listener listener(
      own_endpoint(dir.path()), [&](Launch l) { inbox.put(std::move(l)); }, 2s);
  const fs::path socket = dir.path() / kSocketName;

  struct Case {
    const char* name;
    std::string bytes;
  };
  // A frame is an argument count, then a length and bytes for each argument, then a length and
  // bytes for the directory. The frame cut inside an argument, for instance, announces two
  // arguments, the first of 5 bytes, and ends after 3.
  const std::vector<Case> cases = {
      {"absurd argument count", u32(0xffffffffu)},
      {"count just past the bound", u32(kMaxArgs + 1)},
      {"absurd argument length", u32(1) + u32(0xfffffff0u) + "x"},
      {"text just past the bound", u32(1) + u32(kMaxTextBytes + 1)},
      {"frame cut inside an argument", u32(2) + u32(5) + "abc"},
      {"frame without its directory", u32(1) + u32(1) + "a"},
      {"nothing at all", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Also false when the owner hangs up before all bytes are written.
    EXPECT_FALSE(sent_and_acknowledged(socket, c.bytes));
  }
  // A peer that sends part of a frame and then stalls is given up on.
  EXPECT_FALSE(sent_and_acknowledged(socket, u32(1) + u32(3) + "ab", false));

  // Many texts whose total passes the frame bound.
  std::string big = u32(20);
  // Each text is exactly as long as allowed, so the check on single texts passes and only the
  // running total, 20 times 4 + kMaxTextBytes, can refuse the frame.
  for (int i = 0; i < 20; ++i) big += u32(kMaxTextBytes) + std::string(kMaxTextBytes, 'a');
  EXPECT_FALSE(sent_and_acknowledged(socket, big + u32(0)));

  EXPECT_EQ(inbox.size(), 0u);
  // The same listener has refused every frame so far; a sound one must still get through, and be
  // the only launch in the inbox.
  EXPECT_TRUE(sent_and_acknowledged(socket, encode_launch(Launch{{"prog", "ok"}, "/tmp"})));
  auto got = inbox.wait_for(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].args, (std::vector<std::string>{"prog", "ok"}));
}

// Sends the frame one byte at a time with a pause after each, for as long as
// the owner keeps the connection; tells how long that was.
std::chrono::steady_clock::duration trickle(const fs::path& socket_path, std::chrono::milliseconds pause,
                                            std::chrono::seconds at_most) {
  const auto start = std::chrono::steady_clock::now();
  auto fd = connect_to(socket_path);
  // A zero duration, which fails the lower bound the caller checks.
  if (!fd) return {};
  // By the layout above this is 4 + (4 + 4) + (4 + 64) + (4 + 1) = 85 bytes, so at 500 ms a byte
  // the frame would take over 42 seconds, far beyond any deadline used here.
  const std::string frame = encode_launch(Launch{{"prog", std::string(64, 's')}, "/"});
  for (char byte : frame) {
    // Without MSG_NOSIGNAL, sending to a connection the owner has closed would raise SIGPIPE and
    // end the whole test process.
    if (::send(fd.get(), &byte, 1, MSG_NOSIGNAL) != 1) break;
    if (std::chrono::steady_clock::now() - start > at_most) break;
    pollfd closed{fd.get(), POLLIN, 0};
    // Doubles as the pause between bytes. The frame is not complete, so no acknowledgement is due,
    // and a readable socket means the connection was closed; poll then returns early and the time
    // held is measured closely.
    if (::poll(&closed, 1, static_cast<int>(pause.count())) > 0) break;  // the owner hung up
  }
  return std::chrono::steady_clock::now() - start;
}

TEST(SingleInstanceEndpoint, ASlowPeerHoldsUpNoOtherLaunchAndIsCutOffAtTheFrameDeadline) {
  TempDir dir;
  Inbox inbox;
  Listener listener(
      own_endpoint(dir.path()), [&](Launch l) { inbox.put(std::move(l)); }, 2s);
  const fs::path socket = dir.path() / kSocketName;
  std::vector<std::future<std::chrono::steady_clock::duration>> slow;
  // launch::async forces a thread for each peer; the default policy could put off the call until
  // get(), and no peer would be trickling when the launch comes.
  for (int i = 0; i < 3; ++i)
    slow.push_back(std::async(std::launch::async, [&] { return trickle(socket, 500ms, 20s); }));
  // Lets the three slow peers connect first, so the launch arrives behind them.
  std::this_thread::sleep_for(300ms);

  const auto start = std::chrono::steady_clock::now();
  auto claim = claim_endpoint(dir.path(), Launch{{"prog", "while others trickle"}, "/"}, 3s);
  ASSERT_TRUE(claim.ok()) << claim.message();
  EXPECT_TRUE(std::holds_alternative<HandedOver>(*claim));
  // A listener that served one peer at a time would reach this launch only after three cut-offs of
  // 2 seconds, less the 300 ms head start, so after more than 5 seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_EQ(inbox.wait_for(1).at(0).args, (std::vector<std::string>{"prog", "while others trickle"}));

  // Each slow peer is dropped once its whole frame is overdue, whatever it still sends.
  for (auto& peer : slow) {
    auto held = peer.get();
    // The bounds enclose the 2 second limit: a peer is not dropped early, and the bytes it keeps
    // sending do not extend its time.
    EXPECT_GT(held, 1500ms);
    EXPECT_LT(held, 4s);
  }
  EXPECT_EQ(inbox.size(), 1u);
}

TEST(SingleInstanceEndpoint, APeerOfAnotherUserIsNotHeard) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user (uid 65534)";
  // The directory check keeps other users out before they reach the socket;
  // open the way here so the peer check itself is what refuses them.
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  Inbox inbox;
  Listener listener(own_endpoint(dir.path()), [&](Launch l) { inbox.put(std::move(l)); });
  const fs::path socket = dir.path() / kSocketName;
  // On Linux, connecting to a Unix socket needs write permission on its file as well as search
  // permission on the directory.
  ASSERT_EQ(::chmod(socket.c_str(), 0777), 0);
  const std::string frame = encode_launch(Launch{{"prog", "from another user"}, "/"});

  // Sends the frame from a child process and returns its exit status: 0 acknowledged, 1 not
  // acknowledged, 3 could not change user, -1 killed by a signal.
  auto run_peer = [&](bool switch_user) {
    pid_t child = ::fork();
    if (child == 0) {
      // The group goes first, since a process that has given up root may no longer change it. The
      // child leaves by _exit so that it neither runs the parent's cleanup nor goes on with the
      // remaining tests.
      if (switch_user && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
      ::_exit(sent_and_acknowledged(socket, frame) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(run_peer(true), 1) << "another user's launch was acknowledged";
  EXPECT_EQ(inbox.size(), 0u);
  // The same frame from the same user is accepted, so the refusal above came from the user alone.
  EXPECT_EQ(run_peer(false), 0);
  EXPECT_EQ(inbox.wait_for(1).size(), 1u);
}

TEST(SingleInstanceEndpoint, DescriptorsAreClosedOnExec) {
  TempDir dir;
  auto socket = own_endpoint(dir.path());
  ASSERT_TRUE(socket.valid());
  EXPECT_TRUE(::fcntl(socket.get(), F_GETFD) & FD_CLOEXEC);
  // The lock is released once the claim is settled, so the next claim need not wait.
  platform::UniqueFd lock(::open((dir.path() / kLockName).c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(lock.valid());
  // Taken while the owner's socket is still open, which shows that owning the endpoint does not
  // mean holding the lock. LOCK_NB turns a held lock into a failure instead of a hang.
  EXPECT_EQ(::flock(lock.get(), LOCK_EX | LOCK_NB), 0) << std::strerror(errno);
}

// Sets a variable, or unsets it when value is null, and puts the earlier state back at the end of
// the scope. The optional tells a variable that was unset from one that was empty. The name is
// kept as a pointer, so it has to outlive the object, as a literal does.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Permission bits alone, without the file type. lstat does not follow a link, and a path that
// cannot be read gives 0.
mode_t mode_of(const fs::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(InstanceDirectory, CreatedPrivateUnderTheRuntimeDirectory) {
  TempDir runtime;
  ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().c_str());
  // With no mask in force, the mode 0700 found below must come from the code that creates the
  // directory and not from the tester's umask.
  const mode_t old_mask = ::umask(0);
  auto dir = instance_directory("org.example.app");
  ::umask(old_mask);
  ASSERT_TRUE(dir.ok()) << dir.message();
  EXPECT_EQ(*dir, runtime.path() / "org.example.app");
  EXPECT_EQ(mode_of(*dir), 0700u);
  // An existing private directory is used again.
  EXPECT_TRUE(instance_directory("org.example.app").ok());
}

TEST(InstanceDirectory, RefusesWhatIsNotAPrivateDirectoryOfThisUser) {
  TempDir runtime;
  ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().c_str());
  TempDir elsewhere;
  // The link's target would pass the check by itself, so that case can fail only because the path
  // is a link.
  ASSERT_EQ(::chmod(elsewhere.path().c_str(), 0700), 0);

  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const std::vector<Case> cases = {
      {"mode 0755", [](const fs::path& p) { fs::create_directory(p), ::chmod(p.c_str(), 0755); }},
      {"mode 0710", [](const fs::path& p) { fs::create_directory(p), ::chmod(p.c_str(), 0710); }},
      {"a plain file", [](const fs::path& p) { std::fclose(std::fopen(p.c_str(), "w")); }},
      {"a link to a private directory",
       [&](const fs::path& p) { fs::create_directory_symlink(elsewhere.path(), p); }},
      {"another user's directory",
       [](const fs::path& p) {
         fs::create_directory(p), ::chmod(p.c_str(), 0700), (void)::chown(p.c_str(), 65534, 65534);
       }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only root can give a directory away. For others the chown would do nothing and leave an
    // acceptable directory of their own, so the case is left out.
    if (std::string(c.name) == "another user's directory" && ::geteuid() != 0) continue;
    // A new id for each case, so none meets what an earlier one created.
    std::string id = "org.example.case" + std::to_string(n++);
    c.make(runtime.path() / id);
    EXPECT_FALSE(instance_directory(id).ok());
  }
  // None of these names an entry directly inside the runtime directory: they stand for the
  // directory itself, its parent or something deeper.
  for (const char* bad : {"", ".", "..", "a/b"}) EXPECT_FALSE(instance_directory(bad).ok()) << bad;
}

TEST(InstanceDirectory, FallsBackToAPerUserDirectoryUnderTmp) {
  ScopedEnv env("XDG_RUNTIME_DIR", nullptr);
  // This test works in the real /tmp, so the process id keeps parallel runs apart, and the
  // directories are removed by hand.
  const std::string id = "org.example.fallback" + std::to_string(::getpid());
  auto dir = instance_directory(id);
  ASSERT_TRUE(dir.ok()) << dir.message();
  // /tmp is shared by all users, so the user id is part of the name.
  EXPECT_EQ(*dir, fs::path("/tmp") / (id + "-" + std::to_string(::geteuid())));
  EXPECT_EQ(mode_of(*dir), 0700u);
  fs::remove_all(*dir);

  // A relative runtime directory is no runtime directory.
  ScopedEnv relative("XDG_RUNTIME_DIR", "run/user");
  auto again = instance_directory(id);
  ASSERT_TRUE(again.ok()) << again.message();
  EXPECT_EQ(again->parent_path(), fs::path("/tmp"));
  fs::remove_all(*again);
}

}  // namespace
