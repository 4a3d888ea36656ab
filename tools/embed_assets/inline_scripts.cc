#include "tools/embed_assets/inline_scripts.h"

namespace embed {
namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Case-insensitive match of `word` (lower case) at `pos`.
bool at(std::string_view s, size_t pos, std::string_view word) {
  if (pos + word.size() > s.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (lower(s[pos + i]) != word[i]) return false;
  }
  return true;
}

size_t find_ci(std::string_view s, size_t from, std::string_view word) {
  for (size_t i = from; i + word.size() <= s.size(); ++i) {
    if (at(s, i, word)) return i;
  }
  return std::string_view::npos;
}

// Reads the attributes of a start tag from `pos` (just after the tag name) to
// its closing '>'; returns the position after it, or npos when the tag never
// ends. Sets `has_src` when one attribute is named src.
size_t read_attributes(std::string_view s, size_t pos, bool& has_src) {
  has_src = false;
  while (pos < s.size()) {
    char c = s[pos];
    if (c == '>') return pos + 1;
    if (is_space(c) || c == '/') {
      ++pos;
      continue;
    }
    size_t name_start = pos;
    while (pos < s.size() && !is_space(s[pos]) && s[pos] != '=' && s[pos] != '>' && s[pos] != '/') ++pos;
    std::string_view name = s.substr(name_start, pos - name_start);
    if (name.size() == 3 && at(name, 0, "src")) has_src = true;
    while (pos < s.size() && is_space(s[pos])) ++pos;
    if (pos < s.size() && s[pos] == '=') {
      ++pos;
      while (pos < s.size() && is_space(s[pos])) ++pos;
      if (pos < s.size() && (s[pos] == '"' || s[pos] == '\'')) {
        size_t close = s.find(s[pos], pos + 1);
        if (close == std::string_view::npos) return std::string_view::npos;
        pos = close + 1;
      } else {
        while (pos < s.size() && !is_space(s[pos]) && s[pos] != '>') ++pos;
      }
    }
  }
  return std::string_view::npos;
}

// The HTML parser turns CR LF and lone CR into LF before a script's text
// exists, and the browser hashes that text, not the file's bytes.
std::string normalize_newlines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> inline_scripts(std::string_view html) {
  std::vector<std::string> scripts;
  size_t pos = 0;
  while ((pos = html.find('<', pos)) != std::string_view::npos) {
    if (html.substr(pos, 4) == "<!--") {
      size_t end = html.find("-->", pos + 4);
      if (end == std::string_view::npos) break;
      pos = end + 3;
      continue;
    }
    size_t after_name = pos + 7;
    if (!at(html, pos, "<script") || (after_name < html.size() && !is_space(html[after_name]) &&
                                      html[after_name] != '>' && html[after_name] != '/')) {
      ++pos;
      continue;
    }
    bool has_src = false;
    size_t body = read_attributes(html, after_name, has_src);
    if (body == std::string_view::npos) break;
    size_t end = find_ci(html, body, "</script");
    if (end == std::string_view::npos) end = html.size();
    if (!has_src) scripts.push_back(normalize_newlines(html.substr(body, end - body)));
    pos = end;
  }
  return scripts;
}

}  // namespace embed
