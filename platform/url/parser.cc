// The basic URL parser: one pass over the input through the standard's
// states, building the components, then one serialization into Url::href_.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/text.h"
#include "platform/url/host.h"
#include "platform/url/percent_encode.h"
#include "platform/url/url.h"

namespace platform::url::detail {

namespace {

enum class State {
  kSchemeStart,
  kScheme,
  kNoScheme,
  kSpecialRelativeOrAuthority,
  kPathOrAuthority,
  kRelative,
  kRelativeSlash,
  kSpecialAuthoritySlashes,
  kSpecialAuthorityIgnoreSlashes,
  kAuthority,
  kHost,
  kPort,
  kFile,
  kFileSlash,
  kFileHost,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
};

constexpr int kEof = -1;

// Bytes that end a copied run in some state, as bit flags.
enum Delimiter : uint8_t {
  kEndsPath = 1 << 0,          // / ? #
  kEndsSpecialPath = 1 << 1,   // / \ ? #
  kEndsQuery = 1 << 2,         // #
  kEndsAuthority = 1 << 3,     // @ / ? #
  kEndsSpecialAuthority = 1 << 4,  // @ / \ ? #
  kEndsHost = 1 << 5,          // : / \ ? # [ ]
};

constexpr std::array<uint8_t, 256> make_delimiter_table() {
  std::array<uint8_t, 256> t{};
  auto add = [&t](std::string_view chars, uint8_t flags) {
    for (char c : chars) t[static_cast<unsigned char>(c)] |= flags;
  };
  add("/?#", kEndsPath | kEndsSpecialPath | kEndsAuthority | kEndsSpecialAuthority | kEndsHost);
  add("\\", kEndsSpecialPath | kEndsSpecialAuthority | kEndsHost);
  add("#", kEndsQuery);
  add("@", kEndsAuthority | kEndsSpecialAuthority);
  add(":[]", kEndsHost);
  return t;
}

constexpr std::array<uint8_t, 256> kDelimiters = make_delimiter_table();

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
char lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c); }

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

bool ieq(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}
bool is_single_dot(std::string_view s) { return s == "." || ieq(s, "%2e"); }
bool is_double_dot(std::string_view s) {
  return s == ".." || ieq(s, ".%2e") || ieq(s, "%2e.") || ieq(s, "%2e%2e");
}

// The first segment of a serialized path ("/seg/..."), without its slash.
std::string_view first_segment(std::string_view path) {
  if (path.empty()) return {};
  size_t end = path.find('/', 1);
  return path.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
}

// Strips leading and trailing C0 controls and spaces, and drops tabs and
// newlines; only copies when there is something to drop.
std::string_view preprocess(std::string_view input, std::string& storage) {
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
  bool has_tab_or_newline = false;
  for (char c : input) has_tab_or_newline |= c == '\t' || c == '\n' || c == '\r';
  if (has_tab_or_newline) {
    storage.reserve(input.size());
    for (char c : input) {
      if (c != '\t' && c != '\n' && c != '\r') storage += c;
    }
    input = storage;
  }
  if (!platform::is_valid_utf8(input)) {
    storage = platform::lossy_utf8(input);
    input = storage;
  }
  return input;
}

}  // namespace

class UrlParser {
 public:
  UrlParser(std::string_view input, const Url* base) : base_(base) { input_ = preprocess(input, storage_); }
  UrlParser(const UrlParser&) = delete;  // input_ may point into storage_
  UrlParser& operator=(const UrlParser&) = delete;

  platform::Result<Url> run();

 private:
  int at(size_t i) const { return i < input_.size() ? static_cast<unsigned char>(input_[i]) : kEof; }
  std::string_view rest_from_pointer() const {
    return pointer_ < input_.size() ? input_.substr(pointer_) : std::string_view();
  }
  // The end of the run of bytes from the pointer that a state copies as they
  // are: none is a delimiter of that state and none needs encoding.
  size_t plain_run_end(EncodeSet set, Delimiter delimiters) const {
    size_t end = pointer_;
    while (end < input_.size()) {
      unsigned char b = static_cast<unsigned char>(input_[end]);
      if ((kEncodeTable[b] & set) || (kDelimiters[b] & delimiters)) break;
      ++end;
    }
    return end;
  }
  // Appends input from the pointer up to end and leaves the pointer on its last byte.
  void take_run(std::string& out, size_t end) {
    out.append(input_.substr(pointer_, end - pointer_));
    pointer_ = end - 1;
  }

  void set_scheme(std::string scheme) {
    scheme_ = std::move(scheme);
    special_ = is_special_scheme(scheme_);
  }
  void shorten_path() {
    if (scheme_ == "file" && path_.find('/', 1) == std::string::npos &&
        is_normalized_windows_drive_letter(first_segment(path_))) {
      return;
    }
    size_t slash = path_.rfind('/');
    if (slash != std::string::npos) path_.resize(slash);
  }
  void push_segment(std::string_view segment) {
    path_ += '/';
    path_ += segment;
  }
  void copy_base_authority() {
    username_ = base_->username();
    password_ = base_->password();
    host_ = base_->host();
    port_ = base_->port();
  }

  Url serialize();

  std::string_view input_;
  std::string storage_;
  const Url* base_;
  size_t pointer_ = 0;

  std::string scheme_;
  bool special_ = false;
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;
  std::optional<uint16_t> port_;
  std::string path_;  // serialized: "/a/b", or the opaque path
  bool opaque_path_ = false;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

platform::Result<Url> UrlParser::run() {
  State state = State::kSchemeStart;
  std::string buffer;
  bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;

  for (;; ++pointer_) {
    const int c = at(pointer_);
    switch (state) {
      case State::kSchemeStart:
        if (is_alpha(c)) {
          buffer += lower(c);
          state = State::kScheme;
        } else {
          state = State::kNoScheme;
          --pointer_;
        }
        break;

      case State::kScheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer += lower(c);
        } else if (c == ':') {
          set_scheme(std::move(buffer));
          buffer.clear();
          if (scheme_ == "file") {
            state = State::kFile;
          } else if (special_ && base_ && base_->scheme() == scheme_) {
            state = State::kSpecialRelativeOrAuthority;
          } else if (special_) {
            state = State::kSpecialAuthoritySlashes;
          } else if (at(pointer_ + 1) == '/') {
            state = State::kPathOrAuthority;
            ++pointer_;
          } else {
            opaque_path_ = true;
            state = State::kOpaquePath;
          }
        } else {
          buffer.clear();
          state = State::kNoScheme;
          pointer_ = static_cast<size_t>(-1);  // start over
        }
        break;

      case State::kNoScheme:
        if (!base_) return platform::make_error("relative URL without a base");
        if (base_->has_opaque_path()) {
          if (c != '#') return platform::make_error("relative URL against a base with an opaque path");
          set_scheme(std::string(base_->scheme()));
          path_ = base_->path_view();
          opaque_path_ = true;
          query_ = base_->query();
          fragment_.emplace();
          state = State::kFragment;
        } else if (base_->scheme() != "file") {
          state = State::kRelative;
          --pointer_;
        } else {
          state = State::kFile;
          --pointer_;
        }
        break;

      case State::kSpecialRelativeOrAuthority:
        if (c == '/' && at(pointer_ + 1) == '/') {
          state = State::kSpecialAuthorityIgnoreSlashes;
          ++pointer_;
        } else {
          state = State::kRelative;
          --pointer_;
        }
        break;

      case State::kPathOrAuthority:
        if (c == '/') {
          state = State::kAuthority;
        } else {
          state = State::kPath;
          --pointer_;
        }
        break;

      case State::kRelative:
        set_scheme(std::string(base_->scheme()));
        if (c == '/' || (special_ && c == '\\')) {
          state = State::kRelativeSlash;
        } else {
          copy_base_authority();
          path_ = base_->path_view();
          query_ = base_->query();
          if (c == '?') {
            query_.emplace();
            state = State::kQuery;
          } else if (c == '#') {
            fragment_.emplace();
            state = State::kFragment;
          } else if (c != kEof) {
            query_.reset();
            shorten_path();
            state = State::kPath;
            --pointer_;
          }
        }
        break;

      case State::kRelativeSlash:
        if (special_ && (c == '/' || c == '\\')) {
          state = State::kSpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state = State::kAuthority;
        } else {
          copy_base_authority();
          state = State::kPath;
          --pointer_;
        }
        break;

      case State::kSpecialAuthoritySlashes:
        state = State::kSpecialAuthorityIgnoreSlashes;
        if (c == '/' && at(pointer_ + 1) == '/') {
          ++pointer_;
        } else {
          --pointer_;
        }
        break;

      case State::kSpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = State::kAuthority;
          --pointer_;
        }
        break;

      case State::kAuthority:
        if (c == '@') {
          if (at_sign_seen) buffer.insert(0, "%40");
          at_sign_seen = true;
          for (char b : buffer) {
            if (b == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            append_percent_encoded(password_token_seen ? password_ : username_,
                                   static_cast<unsigned char>(b), kUserinfo);
          }
          buffer.clear();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\')) {
          if (at_sign_seen && buffer.empty()) return platform::make_error("credentials without a host");
          pointer_ -= buffer.size() + 1;
          buffer.clear();
          state = State::kHost;
        } else {
          size_t end = plain_run_end(EncodeSet{}, special_ ? kEndsSpecialAuthority : kEndsAuthority);
          take_run(buffer, end > pointer_ ? end : pointer_ + 1);
        }
        break;

      case State::kHost:
        if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return platform::make_error("missing host");
          auto host = parse_host(buffer, !special_);
          if (!host.ok()) return std::move(host).error();
          host_ = std::move(*host);
          buffer.clear();
          state = State::kPort;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\')) {
          --pointer_;
          if (special_ && buffer.empty()) return platform::make_error("missing host");
          auto host = parse_host(buffer, !special_);
          if (!host.ok()) return std::move(host).error();
          host_ = std::move(*host);
          buffer.clear();
          state = State::kPathStart;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          size_t end = pointer_ + 1;
          while (end < input_.size() && !(kDelimiters[static_cast<unsigned char>(input_[end])] & kEndsHost)) ++end;
          take_run(buffer, end);
        }
        break;

      case State::kPort:
        if (is_digit(c)) {
          buffer += static_cast<char>(c);
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\')) {
          if (!buffer.empty()) {
            uint32_t port = 0;
            for (char d : buffer) {
              port = port * 10 + static_cast<uint32_t>(d - '0');
              if (port > 65535) return platform::make_error("port out of range");
            }
            if (default_port(scheme_) == port) {
              port_.reset();
            } else {
              port_ = static_cast<uint16_t>(port);
            }
            buffer.clear();
          }
          state = State::kPathStart;
          --pointer_;
        } else {
          return platform::make_error("invalid port");
        }
        break;

      case State::kFile:
        set_scheme("file");
        host_.emplace();
        if (c == '/' || c == '\\') {
          state = State::kFileSlash;
        } else if (base_ && base_->scheme() == "file") {
          host_ = base_->host();
          path_ = base_->path_view();
          query_ = base_->query();
          if (c == '?') {
            query_.emplace();
            state = State::kQuery;
          } else if (c == '#') {
            fragment_.emplace();
            state = State::kFragment;
          } else if (c != kEof) {
            query_.reset();
            if (!starts_with_windows_drive_letter(rest_from_pointer())) {
              shorten_path();
            } else {
              path_.clear();
            }
            state = State::kPath;
            --pointer_;
          }
        } else {
          state = State::kPath;
          --pointer_;
        }
        break;

      case State::kFileSlash:
        if (c == '/' || c == '\\') {
          state = State::kFileHost;
        } else {
          if (base_ && base_->scheme() == "file") {
            host_ = base_->host();
            std::string_view base_first = first_segment(base_->path_view());
            if (!starts_with_windows_drive_letter(rest_from_pointer()) &&
                is_normalized_windows_drive_letter(base_first)) {
              push_segment(base_first);
            }
          }
          state = State::kPath;
          --pointer_;
        }
        break;

      case State::kFileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --pointer_;
          if (is_windows_drive_letter(buffer)) {
            state = State::kPath;  // the buffer becomes the first path segment
          } else if (buffer.empty()) {
            host_.emplace();
            state = State::kPathStart;
          } else {
            auto host = parse_host(buffer, !special_);
            if (!host.ok()) return std::move(host).error();
            if (*host == "localhost") host->clear();
            host_ = std::move(*host);
            buffer.clear();
            state = State::kPathStart;
          }
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case State::kPathStart:
        if (special_) {
          state = State::kPath;
          if (c != '/' && c != '\\') --pointer_;
        } else if (c == '?') {
          query_.emplace();
          state = State::kQuery;
        } else if (c == '#') {
          fragment_.emplace();
          state = State::kFragment;
        } else if (c != kEof) {
          state = State::kPath;
          if (c != '/') --pointer_;
        }
        break;

      case State::kPath:
        if (c == kEof || c == '/' || (special_ && c == '\\') || c == '?' || c == '#') {
          const bool slash = c == '/' || (special_ && c == '\\');
          if (is_double_dot(buffer)) {
            shorten_path();
            if (!slash) push_segment("");
          } else if (is_single_dot(buffer)) {
            if (!slash) push_segment("");
          } else {
            if (scheme_ == "file" && path_.empty() && is_windows_drive_letter(buffer)) buffer[1] = ':';
            push_segment(buffer);
          }
          buffer.clear();
          if (c == '?') {
            query_.emplace();
            state = State::kQuery;
          } else if (c == '#') {
            fragment_.emplace();
            state = State::kFragment;
          }
        } else if (size_t end = plain_run_end(kPath, special_ ? kEndsSpecialPath : kEndsPath); end > pointer_) {
          take_run(buffer, end);
        } else {
          append_percent_encoded(buffer, static_cast<unsigned char>(c), kPath);
        }
        break;

      case State::kOpaquePath:
        if (c == '?') {
          query_.emplace();
          state = State::kQuery;
        } else if (c == '#') {
          fragment_.emplace();
          state = State::kFragment;
        } else if (c == ' ') {
          // A space right before the query or fragment would be lost as trailing.
          int next = at(pointer_ + 1);
          path_ += (next == '?' || next == '#') ? "%20" : " ";
        } else if (c != kEof) {
          append_percent_encoded(path_, static_cast<unsigned char>(c), kC0Control);
        }
        break;

      case State::kQuery:
        if (c == '#') {
          fragment_.emplace();
          state = State::kFragment;
        } else if (c != kEof) {
          const EncodeSet set = special_ ? kSpecialQuery : kQuery;
          if (size_t end = plain_run_end(set, kEndsQuery); end > pointer_) {
            take_run(*query_, end);
          } else {
            append_percent_encoded(*query_, static_cast<unsigned char>(c), set);
          }
        }
        break;

      case State::kFragment:
        if (c == kEof) break;
        if (size_t end = plain_run_end(kFragment, Delimiter{}); end > pointer_) {
          take_run(*fragment_, end);
        } else {
          append_percent_encoded(*fragment_, static_cast<unsigned char>(c), kFragment);
        }
        break;
    }
    // The standard's loop ends when a run leaves the pointer on the end of input.
    if (pointer_ != static_cast<size_t>(-1) && pointer_ >= input_.size()) break;
  }
  return serialize();
}

Url UrlParser::serialize() {
  Url url;
  std::string& out = url.href_;
  out.reserve(scheme_.size() + username_.size() + password_.size() + (host_ ? host_->size() : 0) +
              path_.size() + (query_ ? query_->size() + 1 : 0) + (fragment_ ? fragment_->size() + 1 : 0) + 16);
  out = scheme_;
  url.scheme_end_ = static_cast<uint32_t>(out.size());
  out += ':';
  if (host_) {
    out += "//";
    url.username_begin_ = static_cast<uint32_t>(out.size());
    out += username_;
    url.username_end_ = static_cast<uint32_t>(out.size());
    url.password_begin_ = url.password_end_ = url.username_end_;
    if (!password_.empty()) {
      out += ':';
      url.password_begin_ = static_cast<uint32_t>(out.size());
      out += password_;
      url.password_end_ = static_cast<uint32_t>(out.size());
    }
    if (!username_.empty() || !password_.empty()) out += '@';
    out += *host_;
    if (port_) {
      out += ':';
      out += std::to_string(*port_);
    }
  } else {
    url.username_begin_ = url.username_end_ = url.password_begin_ = url.password_end_ =
        static_cast<uint32_t>(out.size());
  }
  if (!host_ && !opaque_path_ && path_.size() > 1 && path_[0] == '/' && path_[1] == '/') out += "/.";
  url.path_begin_ = static_cast<uint32_t>(out.size());
  out += path_;
  url.path_end_ = static_cast<uint32_t>(out.size());
  url.query_begin_ = url.query_end_ = url.path_end_;
  if (query_) {
    out += '?';
    url.query_begin_ = static_cast<uint32_t>(out.size());
    out += *query_;
    url.query_end_ = static_cast<uint32_t>(out.size());
  }
  url.fragment_begin_ = static_cast<uint32_t>(out.size());
  if (fragment_) {
    out += '#';
    url.fragment_begin_ = static_cast<uint32_t>(out.size());
    out += *fragment_;
  }
  url.host_ = std::move(host_);
  url.port_ = port_;
  url.has_query_ = query_.has_value();
  url.has_fragment_ = fragment_.has_value();
  url.special_ = special_;
  url.opaque_path_ = opaque_path_;
  return url;
}

platform::Result<Url> parse_url(std::string_view input, const Url* base) {
  if (input.size() > UINT32_MAX / 4) return platform::make_error("URL too long");
  return UrlParser(input, base).run();
}

}  // namespace platform::url::detail
