#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace updater_test {

using dazo_test::TempDir;

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
std::vector<std::uint8_t> bytes_of(const std::string& text);
std::vector<std::string> list_dir(const std::string& path);

struct RunResult {
  int exit_code = -1;
  std::string output;  // standard output and error
};

// Runs a program (looked up on PATH) with an argument vector; no shell.
RunResult run(const std::vector<std::string>& argv);

// Sets or unsets one environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// A throwaway minisign key pair made with the real minisign tool.
struct MinisignKeys {
  std::string public_key_path;
  std::string secret_key_path;
  std::string public_key_text;  // the public-key file
};
MinisignKeys make_minisign_keys(const std::string& dir, const std::string& name);

// Signs `file` with the minisign tool and returns the signature file's text.
std::string minisign_sign(const MinisignKeys& keys, const std::string& file, bool legacy = false,
                          const std::string& trusted_comment = "");

// A self-signed certificate for 127.0.0.1 made with openssl.
struct TestCertificate {
  std::string cert_path;
  std::string key_path;
};
TestCertificate make_certificate(const std::string& dir, const std::string& name);

// The local feed server (feed_server.py): https and plain http on 127.0.0.1,
// serving files from a directory, "/status/<code>", and
// "/redirect?to=<address>"; every request is logged as one JSON line.
class FeedServer {
 public:
  FeedServer(const TestCertificate& cert, const std::string& root, const std::string& log_path);
  ~FeedServer();
  FeedServer(const FeedServer&) = delete;
  FeedServer& operator=(const FeedServer&) = delete;

  std::string https_url(const std::string& path) const;
  std::string http_url(const std::string& path) const;
  int https_port() const { return https_port_; }
  // Logged requests so far, each {"scheme", "path", "headers": {lower-case name: value}}.
  std::vector<std::string> log_lines() const;

 private:
  pid_t pid_ = -1;
  int https_port_ = 0;
  int http_port_ = 0;
  std::string log_path_;
};

}  // namespace updater_test
