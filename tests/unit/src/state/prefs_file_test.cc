/*
 * Checks how preferences are read from disk and turned into JSON text. A table of byte strings
 * goes through load_prefs, which has to give the whole record or an empty one, not the fields that
 * happened to parse. The other tests cover paths that are missing or lead to something other than
 * a small regular file, the exact text prefs_to_json produces and its way back through
 * parse_prefs, and the name of the temporary file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "src/state/prefs.h"
#include "tests/support/state_file_faults.h"
#include "tests/unit/src/state/test_support.h"

namespace {

using dazo_desktop::state::kMaxPrefsFileSize;
using dazo_desktop::state::load_prefs;
using dazo_desktop::state::Prefs;
using dazo_desktop::state::prefs_to_json;
using dazo_desktop::state::temp_save_path;
using std::nullopt;
using namespace std::string_literals;

struct FileCase {
  const char* name;
  // A std::string rather than a C string, because some rows hold a NUL byte that has to reach the
  // file.
  std::string bytes;
  Prefs expected;
};

// Both fields absent. Rejected input gives the same value, so a row that expects it cannot tell a
// refusal from a valid record without fields; that is why most bad rows also carry a valid theme.
const Prefs kEmpty{};
const Prefs kDark{"dark", nullopt};
const Prefs kBoth{"dark", "/inbox"};

// The rows with a NUL need the s suffix, since a plain literal would end at that byte. In the
// array form the position decides the field: theme first, then last_path. A repeated key rejects
// the whole document, even when both values agree or the key is an ignored or nested one. The
// depth row opens 129 arrays inside the outer object, 130 levels in all.
std::vector<FileCase> file_cases() {
  return {
      {"empty object", "{}", kEmpty},
      {"both fields", R"({"theme":"dark","last_path":"/inbox"})", kBoth},
      {"explicit nulls", R"({"theme":null,"last_path":null})", kEmpty},
      {"only other keys", R"({"window":{"w":3},"list":[1,"x",null]})", kEmpty},
      {"other keys beside the record", R"({"x":[{"theme":5}],"theme":"dark","y":true})", kDark},
      {"theme twice, both valid", R"({"theme":"dark","theme":"dark"})", kEmpty},
      {"last_path twice", R"({"last_path":"/a","theme":"dark","last_path":null})", kEmpty},
      {"other key twice", R"({"a":1,"theme":"dark","a":1})", kEmpty},
      {"nested key twice", R"({"a":{"b":1,"b":2},"theme":"dark"})", kEmpty},
      {"nested deeper than the intake takes",
       R"({"a":)" + std::string(129, '[') + std::string(129, ']') + R"(,"theme":"dark"})", kEmpty},
      {"trailing character", R"({"theme":"dark"}x)", kEmpty},
      {"second value", R"({"theme":"dark"} {})", kEmpty},
      {"trailing NUL", "{\"theme\":\"dark\"}\0"s, kEmpty},
      {"NUL then text", "{\"theme\":\"dark\"}\0garbage"s, kEmpty},
      {"white space around", " \t\r\n{\"theme\":\"dark\"}\r\n \t\n", kDark},
      {"CRLF line ends", "{\r\n  \"theme\": \"dark\",\r\n  \"last_path\": \"/inbox\"\r\n}\r\n", kBoth},
      {"form feed before", "\f{\"theme\":\"dark\"}", kEmpty},
      {"byte-order mark", "\xEF\xBB\xBF{\"theme\":\"dark\"}", kEmpty},
      {"null", "null", kEmpty},
      {"number", "42", kEmpty},
      {"string", R"("dark")", kEmpty},
      {"empty file", "", kEmpty},
      {"only white space", " \n", kEmpty},
      {"comment", R"({"theme":"dark"/* c */})", kEmpty},
      {"array with theme only", R"(["dark"])", kDark},
      {"array with both", R"(["dark","/inbox"])", kBoth},
      {"array with null theme", R"([null,"/inbox"])", Prefs{nullopt, "/inbox"}},
      {"empty array", "[]", kEmpty},
      {"array of three", R"(["dark","/inbox","x"])", kEmpty},
      {"array with a number", R"(["dark",1])", kEmpty},
      {"array with an array", R"([["dark"]])", kEmpty},
      {"invalid UTF-8 in a value", "{\"theme\":\"\xFF\"}", kEmpty},
      {"invalid UTF-8 in an ignored key", "{\"x\":\"\xC3\x28\",\"theme\":\"dark\"}", kEmpty},
      {"overlong UTF-8", "{\"theme\":\"\xC0\xAF\"}", kEmpty},
      {"UTF-8 surrogate", "{\"theme\":\"\xED\xA0\x80\"}", kEmpty},
      {"escaped lone surrogate", R"({"theme":"\ud800"})", kEmpty},
      {"theme valid, last_path a number", R"({"theme":"dark","last_path":7})", kEmpty},
      {"theme an object", R"({"theme":{},"last_path":"/inbox"})", kEmpty},
      {"theme a boolean", R"({"theme":true})", kEmpty},
      {"unknown theme kept", R"({"theme":"blue"})", Prefs{"blue", nullopt}},
      {"escapes and non-ASCII decoded",
       "{\"theme\":\"\\u00e9\\n\",\"last_path\":\"/t\xC3\xA9st\xF0\x9F\x98\x80\"}",
       Prefs{"\xC3\xA9\n", "/t\xC3\xA9st\xF0\x9F\x98\x80"}},
      {"unicode noncharacter is valid text", "{\"theme\":\"\xEF\xBF\xBF\"}", Prefs{"\xEF\xBF\xBF", nullopt}},
      {"truncated object", R"({"theme":"dark")", kEmpty},
  };
}

TEST(LoadPrefs, ReadsOnlyTheValidFormsWhole) {
  dazo_test::TempDir dir;
  const auto path = dir.path() / "desktop.json";
  // The rows share one file. write_file truncates it, so a short row keeps no bytes of a longer
  // one before it.
  for (const auto& c : file_cases()) {
    SCOPED_TRACE(c.name);
    dazo_test::write_file(path, c.bytes);
    EXPECT_EQ(load_prefs(path), c.expected);
  }
}

TEST(LoadPrefs, NoPathMissingFileOrDirectoryGiveEmpty) {
  dazo_test::TempDir dir;
  EXPECT_EQ(load_prefs(nullopt), kEmpty);
  EXPECT_EQ(load_prefs(dir.path() / "desktop.json"), kEmpty);
  EXPECT_EQ(load_prefs(dir.path()), kEmpty);
}

TEST(LoadPrefs, ReadsOnlyARegularFileWithinItsBound) {
  dazo_test::TempDir dir;
  const std::string dark = R"({"theme":"dark"})";
  dazo_test::write_file(dir.path() / "real.json", dark);
  std::string padded = dark;
  // Index 1 is just after the opening brace, so the result is still valid JSON with a dark theme.
  // The padding value alone has kMaxPrefsFileSize bytes, which puts the file over the bound and
  // leaves its size as the reason for an empty result.
  padded.insert(1, R"("pad":")" + std::string(kMaxPrefsFileSize, 'p') + R"(",)");
  dazo_test::write_file(dir.path() / "large.json", padded);
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);

  struct Case {
    const char* name;
    std::filesystem::path target;  // what desktop.json is a link to
    Prefs expected;
  };
  std::vector<Case> cases = {
      {"a link to a regular file is followed", dir.path() / "real.json", kDark},
      {"a FIFO never blocks the start", dir.path() / "fifo", kEmpty},
      {"a file past the bound", dir.path() / "large.json", kEmpty},
      {"a directory", dir.path(), kEmpty},
  };
#if !defined(__SANITIZE_ADDRESS__)
  // Reading /dev/zero never reaches an end of file, so a loader that read to the end before
  // checking the size would not return.
  cases.push_back({"a device that never ends", "/dev/zero", kEmpty});
#endif
  const auto path = dir.path() / "desktop.json";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the link itself and not its target, so real.json and the others stay in place.
    // Without this, create_symlink would throw on the second case because the name is taken. In
    // the first case there is nothing to remove, which is no error.
    std::filesystem::remove(path);
    std::filesystem::create_symlink(c.target, path);
    // The load runs in a child with a bound, because opening a FIFO that has no writer can block
    // for good. The lambda's true arrives as exit status 1, so here 1 means the record matched.
    const auto loaded =
        state_file_faults::exit_status_in_bounded_child([&] { return load_prefs(path) == c.expected; });
    EXPECT_EQ(loaded, std::optional<int>(1));
  }
}

TEST(PrefsToJson, WritesTheFourLineForm) {
  struct Case {
    const char* name;
    Prefs prefs;
    std::string expected;
  };
  const Case cases[] = {
      {"both present", kBoth, "{\n  \"theme\": \"dark\",\n  \"last_path\": \"/inbox\"\n}"},
      {"both absent", kEmpty, "{\n  \"theme\": null,\n  \"last_path\": null\n}"},
      {"escapes", Prefs{"a\"b\\c", "/x\ny\t\r\b\f\x01\x1F/\xC3\xA9\x7F"},
       "{\n  \"theme\": \"a\\\"b\\\\c\",\n"
       "  \"last_path\": \"/x\\ny\\t\\r\\b\\f\\u0001\\u001f/\xC3\xA9\x7F\"\n}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto text = prefs_to_json(c.prefs);
    ASSERT_TRUE(text.ok()) << text.message();
    EXPECT_EQ(*text, c.expected);
    EXPECT_EQ(dazo_desktop::state::parse_prefs(*text), c.prefs);
  }
}

// The second value ends in 0xC3, a lead byte without its continuation, so a sequence cut off at
// the end is refused too, and in either field.
TEST(PrefsToJson, RefusesTextThatIsNotUtf8) {
  EXPECT_FALSE(prefs_to_json(Prefs{"\xFF", nullopt}).ok());
  EXPECT_FALSE(prefs_to_json(Prefs{nullopt, "/a\xC3"}).ok());
}

TEST(TempSavePath, ReplacesTheLastExtension) {
  // The last extension of the file name gives way to ".json.tmp", so "a.b.c" loses just ".c". A
  // leading dot starts no extension, a trailing dot counts as an empty one and is dropped, and the
  // dot in the directory "app.id" plays no part.
  const std::pair<const char*, const char*> cases[] = {
      {"desktop.json", "desktop.json.tmp"},
      {"a.b.c", "a.b.json.tmp"},
      {"noext", "noext.json.tmp"},
      {".hidden", ".hidden.json.tmp"},
      {"/cfg/app.id/desktop.json", "/cfg/app.id/desktop.json.tmp"},
      {"/cfg/app.id/noext", "/cfg/app.id/noext.json.tmp"},
      {"trailing.", "trailing.json.tmp"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(temp_save_path(in), std::filesystem::path(out)) << in;
  }
}

}  // namespace
