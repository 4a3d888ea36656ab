/*
 * Checks how a page's list of menu items is turned into SpecItem values, and the exact reason
 * given when it is refused. The list can arrive as text, through parse_spec_items, or as an
 * already parsed value, through read_spec_items, and both ways must agree on the fields and on the
 * errors. Faults that exist only in text, such as a repeated key, are tried through the text path
 * alone.
 */
#include "src/bridge/page_menu_reader.h"

#include <gtest/gtest.h>

namespace {

using dazo_desktop::bridge::parse_spec_items;
using dazo_desktop::bridge::read_spec_items;
using dazo_desktop::bridge::SpecItem;

// One row of the refusal table. The name becomes part of the test's name, so it must be unique and
// hold only ASCII letters, digits and underscores. The items must be well-formed JSON, because the
// test also hands them to nlohmann::json::parse, which throws on anything else.
struct Refusal {
  const char* name;
  const char* items;  // JSON text of the whole list
  const char* error;
};

// Each list is read both from its text and from its parsed value; both must
// refuse it with the same reason.
const Refusal kRefusals[] = {
    {"not_a_list", R"({"id":"a"})", "invalid type: map, expected a sequence"},
    {"string_list", R"("a")", "invalid type: string \"a\", expected a sequence"},
    {"item_string", R"(["a"])", "invalid type: string \"a\", expected struct SpecItem"},
    {"item_number", R"([5])", "invalid type: integer `5`, expected struct SpecItem"},
    {"item_float", R"([1.5])", "invalid type: floating point `1.5`, expected struct SpecItem"},
    {"item_bool", R"([true])", "invalid type: boolean `true`, expected struct SpecItem"},
    {"item_null", R"([null])", "invalid type: null, expected struct SpecItem"},
    {"missing_all", R"([{}])", "missing field `id`"},
    {"missing_id_first", R"([{"menu":"m","label":"L"}])", "missing field `id`"},
    {"missing_label_before_menu", R"([{"id":"a"}])", "missing field `label`"},
    {"missing_menu", R"([{"id":"a","label":"L"}])", "missing field `menu`"},
    {"null_required", R"([{"id":null,"label":"L","menu":"m"}])", "invalid type: null, expected a string"},
    {"id_number", R"([{"id":7,"label":"L","menu":"m"}])", "invalid type: integer `7`, expected a string"},
    {"chord_string", R"([{"id":"a","label":"L","menu":"m","chord":"mod+N"}])",
     "invalid type: string \"mod+N\", expected a sequence"},
    {"chord_key_number", R"([{"id":"a","label":"L","menu":"m","chord":["mod",1]}])",
     "invalid type: integer `1`, expected a string"},
    {"path_list", R"([{"id":"a","label":"L","menu":"m","path":["/x"]}])",
     "invalid type: sequence, expected a string"},
    {"tuple_empty", R"([[]])", "invalid length 0, expected struct SpecItem with 5 elements"},
    {"tuple_short", R"([["a","L","m",null]])", "invalid length 4, expected struct SpecItem with 5 elements"},
    {"tuple_long", R"([["a","L","m",null,null,1]])", "invalid length 6, expected fewer elements in array"},
    {"tuple_bad_type_before_length", R"([["a",2]])", "invalid type: integer `2`, expected a string"},
    {"one_bad_item_refuses_all", R"([{"id":"a","label":"L","menu":"m"},{"id":"b"}])",
     "missing field `label`"},
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in its
// output instead of the bytes of the struct.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class SpecItemRefusal : public testing::TestWithParam<Refusal> {};

// The exact messages also fix the order of checks. Missing fields are reported as id, then label,
// then menu, whatever order the record has. Array elements are read in turn, so ["a",2] fails on
// the type of its second element before its length of 2 is noticed. A single bad item refuses the
// whole list.
TEST_P(SpecItemRefusal, RefusesWithTheReaderReason) {
  const Refusal& r = GetParam();
  auto from_text = parse_spec_items(r.items);
  ASSERT_FALSE(from_text.ok());
  EXPECT_EQ(from_text.message(), r.error);
  // A failure here but not above means that the two entry points have drifted apart.
  auto from_value = read_spec_items(nlohmann::json::parse(r.items));
  ASSERT_FALSE(from_value.ok());
  EXPECT_EQ(from_value.message(), r.error);
}

INSTANTIATE_TEST_SUITE_P(Table, SpecItemRefusal, testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// The text goes through the JSON intake: a key given twice anywhere is
// refused before any field is read, and so are a NUL and too deep a list.
TEST(SpecItem, TextTheIntakeRefusesIsRefusedWithItsReason) {
  // This item is 33 bytes long, so with its brackets the first list takes 35 and the NUL that
  // follows is byte 36, counted from one. The text after the NUL is a valid list too, so the
  // refusal comes from the NUL itself.
  const std::string item = R"({"id":"a","label":"L","menu":"m"})";
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {R"([{"id":"a","label":"L","menu":"m","id":"b"}])", "duplicate field `id`"},
      {R"([{"id":"a","path":null,"label":"L","menu":"m","path":"/x"}])", "duplicate field `path`"},
      {R"([{"id":5,"id":"a","label":"L","menu":"m"}])", "duplicate field `id`"},
      {R"([{"x":1,"id":"a","x":{"y":[1]},"label":"L","menu":"m"}])", "duplicate field `x`"},
      {R"([{"id":"a","label":"L","menu":"m","x":{"y":1,"y":2}}])", "duplicate field `y`"},
      {"[" + item + "]" + std::string(1, '\0') + "[" + item + "," + item + "]",
       "a NUL byte is not JSON text (byte 36)"},
      {std::string(200, '[') + std::string(200, ']'), "nested deeper than 128 levels"},
  };
  // These cases skip read_spec_items because a parsed nlohmann::json object holds one value per
  // key, so a duplicate would be gone before the reader saw it. Unknown keys such as x, and keys
  // nested inside them, count as duplicates too.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    auto items = parse_spec_items(c.text);
    ASSERT_FALSE(items.ok());
    EXPECT_EQ(items.message(), c.error);
  }
}

TEST(SpecItem, ReadsRecordsAndFiveElementArraysAlike) {
  // Array elements stand for id, label, menu, chord and path in that order. Records may list their
  // keys in any order, carry unknown keys, and leave out chord and path or set them to null.
  const char* text = R"([
    {"id":"a","label":"A","menu":"File","chord":["mod","N"],"path":"/x","shortcut":"ignored"},
    {"menu":"m","label":"B","id":"b","chord":null,"path":null},
    ["c","C","m",["mod","shift","K"],null],
    ["d","D","m",null,"/d"],
    {"id":"","label":"","menu":"","chord":[]}
  ])";
  for (bool from_text : {true, false}) {
    SCOPED_TRACE(from_text ? "text" : "value");
    auto items = from_text ? parse_spec_items(text) : read_spec_items(nlohmann::json::parse(text));
    ASSERT_TRUE(items.ok()) << items.message();
    // This must be an ASSERT, since the lines below index up to v[4].
    ASSERT_EQ(items->size(), 5u);
    const auto& v = *items;
    EXPECT_EQ(v[0].id, "a");
    EXPECT_EQ(v[0].label, "A");
    EXPECT_EQ(v[0].menu, "File");
    EXPECT_EQ(v[0].chord, (std::vector<std::string>{"mod", "N"}));
    EXPECT_EQ(v[0].path, "/x");
    EXPECT_EQ(v[1].id, "b");
    EXPECT_FALSE(v[1].chord.has_value());
    EXPECT_FALSE(v[1].path.has_value());
    EXPECT_EQ(v[2].id, "c");
    EXPECT_EQ(v[2].chord, (std::vector<std::string>{"mod", "shift", "K"}));
    EXPECT_FALSE(v[2].path.has_value());
    EXPECT_EQ(v[3].path, "/d");
    EXPECT_EQ(v[4].id, "");
    // An empty chord list stays an empty list, unlike the null in v[1], which gives no chord at
    // all. Empty strings are likewise accepted for the required fields.
    EXPECT_EQ(v[4].chord, std::vector<std::string>{});
  }
  // A list without items is a success with nothing in it, not an error.
  auto empty = read_spec_items(nlohmann::json::array());
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
}

// The text breaks off inside an object. Broken syntax gets one fixed message, without the parser's
// own details.
TEST(SpecItem, TextThatIsNoJsonIsRefused) {
  auto items = parse_spec_items(R"([{"id":"a",)");
  ASSERT_FALSE(items.ok());
  EXPECT_EQ(items.message(), "the menu items are not valid JSON");
}

}  // namespace
