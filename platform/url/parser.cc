// The basic URL parser (https://url.spec.whatwg.org/#concept-basic-url-parser):
// one pass over the input through the standard's states, building the
// components, then one serialization into Url::href_. Each state is a member
// function named after it; the work they share (credentials, host, port, path
// segments) sits in named helpers.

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

// Where a state sets the pointer to start the input over; the loop's
// increment brings it back to zero.
constexpr size_t kStartOver = static_cast<size_t>(-1);

// Bytes that end a copied run in some state, as bit flags.
enum Delimiter : uint8_t {
  kEndsPath = 1 << 0,              // / ? #
  kEndsSpecialPath = 1 << 1,       // / \ ? #
  kEndsQuery = 1 << 2,             // #
  kEndsAuthority = 1 << 3,         // @ / ? #
  kEndsSpecialAuthority = 1 << 4,  // @ / \ ? #
  kEndsHost = 1 << 5,              // : / \ ? # [ ]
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

// https://url.spec.whatwg.org/#windows-drive-letter
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}
// https://url.spec.whatwg.org/#start-with-a-windows-drive-letter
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
// https://url.spec.whatwg.org/#single-dot-path-segment
bool is_single_dot(std::string_view s) { return s == "." || ieq(s, "%2e"); }
// https://url.spec.whatwg.org/#double-dot-path-segment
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

// The digits of a port state's buffer as a port: nullopt for the scheme's
// default, an error past 65535. digits is non-empty and all ASCII digits.
platform::Result<std::optional<uint16_t>> parse_port(std::string_view digits, std::string_view scheme) {
  uint32_t port = 0;
  for (char d : digits) {
    port = port * 10 + static_cast<uint32_t>(d - '0');
    if (port > 65535) return platform::make_error("port out of range");
  }
  if (default_port(scheme) == port) return std::optional<uint16_t>();
  return std::optional<uint16_t>(static_cast<uint16_t>(port));
}

}  // namespace

class UrlParser {
 public:
  UrlParser(std::string_view input, const Url* base) : base_(base) { input_ = preprocess(input, storage_); }
  UrlParser(const UrlParser&) = delete;  // input_ may point into storage_
  UrlParser& operator=(const UrlParser&) = delete;

  platform::Result<Url> run();

 private:
  platform::Status step(int c);

  // One member per state; c is the byte at the pointer, or kEof.
  platform::Status scheme_start_state(int c);
  platform::Status scheme_state(int c);
  platform::Status no_scheme_state(int c);
  platform::Status special_relative_or_authority_state(int c);
  platform::Status path_or_authority_state(int c);
  platform::Status relative_state(int c);
  platform::Status relative_slash_state(int c);
  platform::Status special_authority_slashes_state(int c);
  platform::Status special_authority_ignore_slashes_state(int c);
  platform::Status authority_state(int c);
  platform::Status host_state(int c);
  platform::Status port_state(int c);
  platform::Status file_state(int c);
  platform::Status file_slash_state(int c);
  platform::Status file_host_state(int c);
  platform::Status path_start_state(int c);
  platform::Status path_state(int c);
  platform::Status opaque_path_state(int c);
  platform::Status query_state(int c);
  platform::Status fragment_state(int c);

  int at(size_t i) const { return i < input_.size() ? static_cast<unsigned char>(input_[i]) : kEof; }
  std::string_view rest_from_pointer() const {
    return pointer_ < input_.size() ? input_.substr(pointer_) : std::string_view();
  }
  // Whether c ends the authority, host, port or a path segment of this URL.
  bool ends_component(int c) const {
    return c == kEof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\');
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
  // Goes on in state with the same code point: the loop's increment undoes this.
  void reconsume_in(State state) {
    state_ = state;
    --pointer_;
  }
  // "//" at the pointer is taken and the authority follows; otherwise c is
  // read again in the state given.
  void take_two_slashes_or_reconsume_in(int c, State otherwise) {
    if (c == '/' && at(pointer_ + 1) == '/') {
      state_ = State::kSpecialAuthorityIgnoreSlashes;
      ++pointer_;
    } else {
      reconsume_in(otherwise);
    }
  }
  void start_query() {
    query_.emplace();
    state_ = State::kQuery;
  }
  void start_fragment() {
    fragment_.emplace();
    state_ = State::kFragment;
  }

  void set_scheme(std::string scheme) {
    scheme_ = std::move(scheme);
    special_ = is_special_scheme(scheme_);
  }
  void copy_base_authority() {
    username_ = base_->username();
    password_ = base_->password();
    host_ = base_->host();
    port_ = base_->port();
  }
  bool takes_base_path_and_query(int c);
  void take_credentials();
  platform::Status take_host();
  void shorten_path();
  void push_segment(std::string_view segment) {
    path_ += '/';
    path_ += segment;
  }
  void end_path_segment(bool followed_by_slash);

  Url serialize();

  std::string_view input_;
  std::string storage_;
  const Url* base_;
  size_t pointer_ = 0;
  State state_ = State::kSchemeStart;
  std::string buffer_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;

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
  for (;; ++pointer_) {
    if (platform::Status status = step(at(pointer_)); !status.ok()) return status.error();
    // The standard's loop ends when a run leaves the pointer on the end of input.
    if (pointer_ != kStartOver && pointer_ >= input_.size()) break;
  }
  return serialize();
}

platform::Status UrlParser::step(int c) {
  switch (state_) {
    case State::kSchemeStart:
      return scheme_start_state(c);
    case State::kScheme:
      return scheme_state(c);
    case State::kNoScheme:
      return no_scheme_state(c);
    case State::kSpecialRelativeOrAuthority:
      return special_relative_or_authority_state(c);
    case State::kPathOrAuthority:
      return path_or_authority_state(c);
    case State::kRelative:
      return relative_state(c);
    case State::kRelativeSlash:
      return relative_slash_state(c);
    case State::kSpecialAuthoritySlashes:
      return special_authority_slashes_state(c);
    case State::kSpecialAuthorityIgnoreSlashes:
      return special_authority_ignore_slashes_state(c);
    case State::kAuthority:
      return authority_state(c);
    case State::kHost:
      return host_state(c);
    case State::kPort:
      return port_state(c);
    case State::kFile:
      return file_state(c);
    case State::kFileSlash:
      return file_slash_state(c);
    case State::kFileHost:
      return file_host_state(c);
    case State::kPathStart:
      return path_start_state(c);
    case State::kPath:
      return path_state(c);
    case State::kOpaquePath:
      return opaque_path_state(c);
    case State::kQuery:
      return query_state(c);
    case State::kFragment:
      return fragment_state(c);
  }
  return {};
}

// https://url.spec.whatwg.org/#scheme-start-state
platform::Status UrlParser::scheme_start_state(int c) {
  if (is_alpha(c)) {
    buffer_ += lower(c);
    state_ = State::kScheme;
  } else {
    reconsume_in(State::kNoScheme);
  }
  return {};
}

// https://url.spec.whatwg.org/#scheme-state
platform::Status UrlParser::scheme_state(int c) {
  if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
    buffer_ += lower(c);
    return {};
  }
  if (c != ':') {
    buffer_.clear();
    state_ = State::kNoScheme;
    pointer_ = kStartOver;
    return {};
  }
  set_scheme(std::move(buffer_));
  buffer_.clear();
  if (scheme_ == "file") {
    state_ = State::kFile;
  } else if (special_ && base_ && base_->scheme() == scheme_) {
    state_ = State::kSpecialRelativeOrAuthority;
  } else if (special_) {
    state_ = State::kSpecialAuthoritySlashes;
  } else if (at(pointer_ + 1) == '/') {
    state_ = State::kPathOrAuthority;
    ++pointer_;
  } else {
    opaque_path_ = true;
    state_ = State::kOpaquePath;
  }
  return {};
}

// https://url.spec.whatwg.org/#no-scheme-state
platform::Status UrlParser::no_scheme_state(int c) {
  if (!base_) return platform::make_error("relative URL without a base");
  if (base_->has_opaque_path()) {
    if (c != '#') return platform::make_error("relative URL against a base with an opaque path");
    set_scheme(std::string(base_->scheme()));
    path_ = base_->path_view();
    opaque_path_ = true;
    query_ = base_->query();
    start_fragment();
  } else {
    reconsume_in(base_->scheme() != "file" ? State::kRelative : State::kFile);
  }
  return {};
}

// https://url.spec.whatwg.org/#special-relative-or-authority-state
platform::Status UrlParser::special_relative_or_authority_state(int c) {
  take_two_slashes_or_reconsume_in(c, State::kRelative);
  return {};
}

// https://url.spec.whatwg.org/#path-or-authority-state
platform::Status UrlParser::path_or_authority_state(int c) {
  if (c == '/') {
    state_ = State::kAuthority;
  } else {
    reconsume_in(State::kPath);
  }
  return {};
}

// https://url.spec.whatwg.org/#relative-state
platform::Status UrlParser::relative_state(int c) {
  set_scheme(std::string(base_->scheme()));
  if (c == '/' || (special_ && c == '\\')) {
    state_ = State::kRelativeSlash;
    return {};
  }
  copy_base_authority();
  if (takes_base_path_and_query(c)) {
    shorten_path();
    reconsume_in(State::kPath);
  }
  return {};
}

// The base's path and query carry over. '?' or '#' starts this URL's own
// query or fragment; any other code point starts a path relative to the
// base's, without the base's query, and gives true.
bool UrlParser::takes_base_path_and_query(int c) {
  path_ = base_->path_view();
  query_ = base_->query();
  if (c == '?') {
    start_query();
  } else if (c == '#') {
    start_fragment();
  } else if (c != kEof) {
    query_.reset();
    return true;
  }
  return false;
}

// https://url.spec.whatwg.org/#relative-slash-state
platform::Status UrlParser::relative_slash_state(int c) {
  if (special_ && (c == '/' || c == '\\')) {
    state_ = State::kSpecialAuthorityIgnoreSlashes;
  } else if (c == '/') {
    state_ = State::kAuthority;
  } else {
    copy_base_authority();
    reconsume_in(State::kPath);
  }
  return {};
}

// https://url.spec.whatwg.org/#special-authority-slashes-state
platform::Status UrlParser::special_authority_slashes_state(int c) {
  take_two_slashes_or_reconsume_in(c, State::kSpecialAuthorityIgnoreSlashes);
  return {};
}

// https://url.spec.whatwg.org/#special-authority-ignore-slashes-state
platform::Status UrlParser::special_authority_ignore_slashes_state(int c) {
  if (c != '/' && c != '\\') reconsume_in(State::kAuthority);
  return {};
}

// https://url.spec.whatwg.org/#authority-state
platform::Status UrlParser::authority_state(int c) {
  if (c == '@') {
    take_credentials();
  } else if (ends_component(c)) {
    if (at_sign_seen_ && buffer_.empty()) return platform::make_error("credentials without a host");
    // The host state reads the buffered text again.
    pointer_ -= buffer_.size() + 1;
    buffer_.clear();
    state_ = State::kHost;
  } else {
    size_t end = plain_run_end(EncodeSet{}, special_ ? kEndsSpecialAuthority : kEndsAuthority);
    take_run(buffer_, end > pointer_ ? end : pointer_ + 1);
  }
  return {};
}

// The authority state's buffer up to an '@' is userinfo: a later '@' means
// the earlier one was part of it.
void UrlParser::take_credentials() {
  if (at_sign_seen_) buffer_.insert(0, "%40");
  at_sign_seen_ = true;
  for (char b : buffer_) {
    if (b == ':' && !password_token_seen_) {
      password_token_seen_ = true;
      continue;
    }
    append_percent_encoded(password_token_seen_ ? password_ : username_, static_cast<unsigned char>(b),
                           kUserinfo);
  }
  buffer_.clear();
}

// https://url.spec.whatwg.org/#host-state
platform::Status UrlParser::host_state(int c) {
  if (c == ':' && !inside_brackets_) {
    if (buffer_.empty()) return platform::make_error("missing host");
    if (platform::Status host = take_host(); !host.ok()) return host;
    state_ = State::kPort;
  } else if (ends_component(c)) {
    if (special_ && buffer_.empty()) return platform::make_error("missing host");
    if (platform::Status host = take_host(); !host.ok()) return host;
    reconsume_in(State::kPathStart);
  } else {
    if (c == '[') inside_brackets_ = true;
    if (c == ']') inside_brackets_ = false;
    size_t end = pointer_ + 1;
    while (end < input_.size() && !(kDelimiters[static_cast<unsigned char>(input_[end])] & kEndsHost)) ++end;
    take_run(buffer_, end);
  }
  return {};
}

// https://url.spec.whatwg.org/#concept-host-parser on the buffer.
platform::Status UrlParser::take_host() {
  auto host = parse_host(buffer_, !special_);
  if (!host.ok()) return std::move(host).error();
  host_ = std::move(*host);
  buffer_.clear();
  return {};
}

// https://url.spec.whatwg.org/#port-state
platform::Status UrlParser::port_state(int c) {
  if (is_digit(c)) {
    buffer_ += static_cast<char>(c);
    return {};
  }
  if (!ends_component(c)) return platform::make_error("invalid port");
  if (!buffer_.empty()) {
    auto port = parse_port(buffer_, scheme_);
    if (!port.ok()) return std::move(port).error();
    port_ = *port;
    buffer_.clear();
  }
  reconsume_in(State::kPathStart);
  return {};
}

// https://url.spec.whatwg.org/#file-state
platform::Status UrlParser::file_state(int c) {
  set_scheme("file");
  host_.emplace();
  if (c == '/' || c == '\\') {
    state_ = State::kFileSlash;
    return {};
  }
  if (!base_ || base_->scheme() != "file") {
    reconsume_in(State::kPath);
    return {};
  }
  host_ = base_->host();
  if (takes_base_path_and_query(c)) {
    if (!starts_with_windows_drive_letter(rest_from_pointer())) {
      shorten_path();
    } else {
      path_.clear();
    }
    reconsume_in(State::kPath);
  }
  return {};
}

// https://url.spec.whatwg.org/#file-slash-state
platform::Status UrlParser::file_slash_state(int c) {
  if (c == '/' || c == '\\') {
    state_ = State::kFileHost;
    return {};
  }
  if (base_ && base_->scheme() == "file") {
    host_ = base_->host();
    std::string_view base_first = first_segment(base_->path_view());
    if (!starts_with_windows_drive_letter(rest_from_pointer()) &&
        is_normalized_windows_drive_letter(base_first)) {
      push_segment(base_first);
    }
  }
  reconsume_in(State::kPath);
  return {};
}

// https://url.spec.whatwg.org/#file-host-state
platform::Status UrlParser::file_host_state(int c) {
  if (!(c == kEof || c == '/' || c == '\\' || c == '?' || c == '#')) {
    buffer_ += static_cast<char>(c);
    return {};
  }
  if (is_windows_drive_letter(buffer_)) {
    reconsume_in(State::kPath);  // the buffer becomes the first path segment
    return {};
  }
  if (buffer_.empty()) {
    host_.emplace();
  } else {
    if (platform::Status host = take_host(); !host.ok()) return host;
    if (*host_ == "localhost") host_->clear();
  }
  reconsume_in(State::kPathStart);
  return {};
}

// https://url.spec.whatwg.org/#path-start-state
platform::Status UrlParser::path_start_state(int c) {
  if (special_) {
    state_ = State::kPath;
    if (c != '/' && c != '\\') --pointer_;
  } else if (c == '?') {
    start_query();
  } else if (c == '#') {
    start_fragment();
  } else if (c != kEof) {
    state_ = State::kPath;
    if (c != '/') --pointer_;
  }
  return {};
}

// https://url.spec.whatwg.org/#path-state
platform::Status UrlParser::path_state(int c) {
  if (ends_component(c)) {
    end_path_segment(c == '/' || (special_ && c == '\\'));
    if (c == '?') {
      start_query();
    } else if (c == '#') {
      start_fragment();
    }
  } else if (size_t end = plain_run_end(kPath, special_ ? kEndsSpecialPath : kEndsPath); end > pointer_) {
    take_run(buffer_, end);
  } else {
    append_percent_encoded(buffer_, static_cast<unsigned char>(c), kPath);
  }
  return {};
}

// The path state's buffer is a whole segment: ".." climbs, "." stays, any
// other is appended. A dot segment last in the path leaves an empty one.
void UrlParser::end_path_segment(bool followed_by_slash) {
  if (is_double_dot(buffer_)) {
    shorten_path();
    if (!followed_by_slash) push_segment("");
  } else if (is_single_dot(buffer_)) {
    if (!followed_by_slash) push_segment("");
  } else {
    if (scheme_ == "file" && path_.empty() && is_windows_drive_letter(buffer_)) buffer_[1] = ':';
    push_segment(buffer_);
  }
  buffer_.clear();
}

// https://url.spec.whatwg.org/#shorten-a-urls-path
void UrlParser::shorten_path() {
  if (scheme_ == "file" && path_.find('/', 1) == std::string::npos &&
      is_normalized_windows_drive_letter(first_segment(path_))) {
    return;
  }
  size_t slash = path_.rfind('/');
  if (slash != std::string::npos) path_.resize(slash);
}

// https://url.spec.whatwg.org/#cannot-be-a-base-url-path-state (the opaque path state)
platform::Status UrlParser::opaque_path_state(int c) {
  if (c == '?') {
    start_query();
  } else if (c == '#') {
    start_fragment();
  } else if (c == ' ') {
    // A space right before the query or fragment would be lost as trailing.
    int next = at(pointer_ + 1);
    path_ += (next == '?' || next == '#') ? "%20" : " ";
  } else if (c != kEof) {
    append_percent_encoded(path_, static_cast<unsigned char>(c), kC0Control);
  }
  return {};
}

// https://url.spec.whatwg.org/#query-state
platform::Status UrlParser::query_state(int c) {
  if (c == '#') {
    start_fragment();
  } else if (c != kEof) {
    const EncodeSet set = special_ ? kSpecialQuery : kQuery;
    if (size_t end = plain_run_end(set, kEndsQuery); end > pointer_) {
      take_run(*query_, end);
    } else {
      append_percent_encoded(*query_, static_cast<unsigned char>(c), set);
    }
  }
  return {};
}

// https://url.spec.whatwg.org/#fragment-state
platform::Status UrlParser::fragment_state(int c) {
  if (c == kEof) return {};
  if (size_t end = plain_run_end(kFragment, Delimiter{}); end > pointer_) {
    take_run(*fragment_, end);
  } else {
    append_percent_encoded(*fragment_, static_cast<unsigned char>(c), kFragment);
  }
  return {};
}

// https://url.spec.whatwg.org/#concept-url-serializer
Url UrlParser::serialize() {
  Url url;
  std::string& out = url.href_;
  out.reserve(scheme_.size() + username_.size() + password_.size() + (host_ ? host_->size() : 0) +
              path_.size() + (query_ ? query_->size() + 1 : 0) + (fragment_ ? fragment_->size() + 1 : 0) +
              16);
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
