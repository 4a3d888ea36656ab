// A scriptable stand-in for the sync sidecar "dazo-sync".
//
// The script is the text of DAZO_TEST_SIDECAR_SCRIPT: one command per line,
// the command word, one space, then its argument verbatim. TEXT arguments
// take the escapes \n \r \t \\ and \xHH. The program exits 0 at the end of
// the script.
//
//   out TEXT            write TEXT and "\n" to standard output
//   put TEXT            write TEXT alone
//   fill FD N           write N bytes to descriptor FD (1 or 2)
//   read                read standard input up to one "\n" (or its end)
//   drain               read standard input to its end
//   record PATH         from now on append every byte read from input to PATH
//   recorder PATH       leave standard input to a child that appends all of it
//                       to PATH, then "<eof>\n" at its end; the child outlives
//                       a kill of this process
//   pid PATH            write this process's id and "\n" to PATH
//   linger PATH         leave a child that holds standard output and error
//                       open until it is killed; its id and "\n" go to PATH
//   describe PATH       write "args=", "fds=" and "cwd=" lines to PATH
//   close FD            close descriptor FD
//   sleep MS            pause
//   await PATH          pause until PATH exists
//   hang                wait until killed
//   exit N              exit with status N
//
// Files are written whole under a temporary name and renamed into place, so
// a test that sees one sees all of it.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string record_path;

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      std::exit(3);  // the reader has gone; nothing left to do
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void append_file(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) std::exit(4);
  write_all(fd, bytes);
  ::close(fd);
}

void write_file(const std::string& path, std::string_view bytes) {
  const std::string temporary = path + ".partial";
  ::unlink(temporary.c_str());
  append_file(temporary, bytes);
  if (::rename(temporary.c_str(), path.c_str()) != 0) std::exit(4);
}

std::string unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    if (c == 'n') {
      out += '\n';
    } else if (c == 'r') {
      out += '\r';
    } else if (c == 't') {
      out += '\t';
    } else if (c == 'x' && i + 2 < text.size()) {
      out += static_cast<char>(std::strtol(std::string(text.substr(i + 1, 2)).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// Reads one byte at a time so that nothing past a line is taken from input.
bool read_input(bool whole) {
  char c;
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (!record_path.empty()) append_file(record_path, std::string_view(&c, 1));
    if (!whole && c == '\n') return true;
  }
}

void start_recorder(const std::string& path) {
  const pid_t child = ::fork();
  if (child < 0) std::exit(5);
  if (child == 0) {
    // Hold none of the parent's output, so its reader sees the end as soon
    // as the parent dies.
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::close(null);
    record_path = path;
    read_input(true);
    append_file(path, "<eof>\n");
    std::_Exit(0);
  }
  ::close(STDIN_FILENO);
}

void start_lingerer(const std::string& path) {
  const pid_t child = ::fork();
  if (child < 0) std::exit(5);
  if (child == 0) {
    ::close(STDIN_FILENO);
    for (;;) ::pause();
  }
  write_file(path, std::to_string(child) + "\n");
}

void describe(int argc, char** argv, const std::string& path) {
  std::string text = "args=";
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  text += "\nfds=";
  DIR* dir = ::opendir("/proc/self/fd");
  std::vector<int> fds;
  if (dir) {
    while (dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      const int fd = std::atoi(entry->d_name);
      if (fd != ::dirfd(dir)) fds.push_back(fd);
    }
    ::closedir(dir);
  }
  std::sort(fds.begin(), fds.end());
  for (std::size_t i = 0; i < fds.size(); ++i) text += (i ? " " : "") + std::to_string(fds[i]);
  char cwd[4096] = {};
  text += "\ncwd=";
  text += ::getcwd(cwd, sizeof cwd) ? cwd : "?";
  text += '\n';
  write_file(path, text);
}

}  // namespace

int main(int argc, char** argv) {
  const char* script = std::getenv("DAZO_TEST_SIDECAR_SCRIPT");
  if (!script) {
    std::fputs("dazo-sync (test): DAZO_TEST_SIDECAR_SCRIPT is not set\n", stderr);
    return 2;
  }
  std::string_view rest = script;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.empty()) continue;
    const std::size_t space = line.find(' ');
    const std::string_view command = line.substr(0, space);
    const std::string argument(space == std::string_view::npos ? std::string_view() : line.substr(space + 1));

    if (command == "out") {
      write_all(STDOUT_FILENO, unescape(argument) + "\n");
    } else if (command == "put") {
      write_all(STDOUT_FILENO, unescape(argument));
    } else if (command == "fill") {
      const int fd = std::atoi(argument.c_str());
      const std::string chunk(65536, 'f');
      for (long left = std::atol(argument.c_str() + argument.find(' ') + 1); left > 0;
           left -= static_cast<long>(chunk.size())) {
        write_all(fd, std::string_view(chunk).substr(
                          0, static_cast<std::size_t>(std::min<long>(left, chunk.size()))));
      }
    } else if (command == "read") {
      read_input(false);
    } else if (command == "drain") {
      read_input(true);
    } else if (command == "record") {
      record_path = argument;
    } else if (command == "recorder") {
      start_recorder(argument);
    } else if (command == "pid") {
      write_file(argument, std::to_string(::getpid()) + "\n");
    } else if (command == "linger") {
      start_lingerer(argument);
    } else if (command == "describe") {
      describe(argc, argv, argument);
    } else if (command == "close") {
      ::close(std::atoi(argument.c_str()));
    } else if (command == "sleep") {
      const long ms = std::stol(argument);
      timespec t{ms / 1000, (ms % 1000) * 1000000L};
      while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
      }
    } else if (command == "await") {
      while (::access(argument.c_str(), F_OK) != 0) {
        timespec t{0, 10 * 1000000L};
        ::nanosleep(&t, nullptr);
      }
    } else if (command == "hang") {
      for (;;) ::pause();
    } else if (command == "exit") {
      return std::atoi(argument.c_str());
    } else {
      std::fprintf(stderr, "dazo-sync (test): unknown command %.*s\n", static_cast<int>(command.size()),
                   command.data());
      return 2;
    }
  }
  return 0;
}
