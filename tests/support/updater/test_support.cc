#include "test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace updater_test {
namespace {

std::vector<char*> c_argv(std::vector<std::string>& args) {
  std::vector<char*> out;
  for (auto& a : args) out.push_back(a.data());
  out.push_back(nullptr);
  return out;
}

// Starts argv with its standard output (and, when asked, its standard error)
// on a pipe; returns the pid.
pid_t spawn_with_stdout(std::vector<std::string> argv, int& read_end, bool with_stderr = false) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  if (with_stderr) posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  pid_t pid = -1;
  auto cargv = c_argv(argv);
  int rc = posix_spawnp(&pid, cargv[0], &actions, nullptr, cargv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    throw std::runtime_error("cannot start " + argv[0]);
  }
  read_end = fds[0];
  return pid;
}

std::string python() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

void check(const RunResult& r, const std::vector<std::string>& argv) {
  if (r.exit_code != 0) {
    throw std::runtime_error(argv[0] + " failed with status " + std::to_string(r.exit_code) + ": " +
                             r.output);
  }
}

}  // namespace

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<std::string> list_dir(const std::string& path) {
  std::vector<std::string> names;
  for (auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

RunResult run(const std::vector<std::string>& argv) {
  int out = -1;
  pid_t pid = spawn_with_stdout(argv, out, true);
  RunResult r;
  char buf[4096];
  for (;;) {
    ssize_t n = read(out, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    r.output.append(buf, static_cast<std::size_t>(n));
  }
  close(out);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

MinisignKeys make_minisign_keys(const std::string& dir, const std::string& name) {
  MinisignKeys keys{dir + "/" + name + ".pub", dir + "/" + name + ".key", ""};
  std::vector<std::string> argv = {"minisign",          "-G", "-W", "-p", keys.public_key_path, "-s",
                                   keys.secret_key_path};
  check(run(argv), argv);
  keys.public_key_text = read_file(keys.public_key_path);
  return keys;
}

std::string minisign_sign(const MinisignKeys& keys, const std::string& file, bool legacy,
                          const std::string& trusted_comment) {
  std::string sig = file + (legacy ? ".legacy.minisig" : ".minisig");
  std::vector<std::string> argv = {"minisign", "-S", "-s", keys.secret_key_path, "-m", file, "-x", sig};
  if (legacy) argv.push_back("-l");
  if (!trusted_comment.empty()) {
    argv.push_back("-t");
    argv.push_back(trusted_comment);
  }
  check(run(argv), argv);
  return read_file(sig);
}

TestCertificate make_certificate(const std::string& dir, const std::string& name) {
  TestCertificate cert{dir + "/" + name + ".crt", dir + "/" + name + ".pem"};
  std::vector<std::string> argv = {"openssl",
                                   "req",
                                   "-x509",
                                   "-newkey",
                                   "ec",
                                   "-pkeyopt",
                                   "ec_paramgen_curve:prime256v1",
                                   "-nodes",
                                   "-days",
                                   "2",
                                   "-subj",
                                   "/CN=127.0.0.1",
                                   "-addext",
                                   "subjectAltName=IP:127.0.0.1",
                                   "-keyout",
                                   cert.key_path,
                                   "-out",
                                   cert.cert_path};
  check(run(argv), argv);
  return cert;
}

FeedServer::FeedServer(const TestCertificate& cert, const std::string& root, const std::string& log_path)
    : log_path_(log_path) {
  int out = -1;
  pid_ = spawn_with_stdout({python(), std::string(UPDATER_TEST_DIR) + "/feed_server.py", cert.cert_path,
                            cert.key_path, root, log_path},
                           out);
  // Wait for "READY <https port> <http port>"; generous for a loaded machine.
  std::string line;
  pollfd p{out, POLLIN, 0};
  while (line.find('\n') == std::string::npos) {
    if (poll(&p, 1, 60000) <= 0) break;
    char buf[256];
    ssize_t n = read(out, buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<std::size_t>(n));
  }
  close(out);
  if (std::sscanf(line.c_str(), "READY %d %d", &https_port_, &http_port_) != 2) {
    throw std::runtime_error("the feed server did not start: " + line);
  }
}

FeedServer::~FeedServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

std::string FeedServer::https_url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(https_port_) + path;
}

std::string FeedServer::http_url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(http_port_) + path;
}

std::vector<std::string> FeedServer::log_lines() const {
  std::vector<std::string> lines;
  std::ifstream in(log_path_);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

}  // namespace updater_test
