/*
 * Checks minisign signature and public-key parsing, signature verification and strict Base64
 * decoding against texts made by the minisign tool. The fixture signs one package with two key
 * pairs, and with its own key in both signature forms, and the tests share those texts without
 * changing them. Bad inputs come from editing a good text: with_line swaps a whole line, while
 * with_bytes decodes a line, alters its bytes and encodes it again, so the fault lies beneath
 * valid Base64. Altered signatures and keys then go through verify_minisign. The tests compare
 * part of the error text as well, so a refusal for the wrong reason also fails.
 */
#include "platform/services/updater/minisign.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/services/updater/base64.h"
#include "tests/support/updater/test_support.h"

namespace {

using namespace platform::services::updater;
using namespace updater_test;

// Keys and signatures made once with the real minisign tool.
class Minisign : public ::testing::Test {
 protected:
  // Keys and signatures are made once for the whole suite. The package has to be on disk before
  // minisign_sign runs, because the tool signs a file and not a string.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    ours_ = make_minisign_keys(dir_->path(), "ours");
    theirs_ = make_minisign_keys(dir_->path(), "theirs");
    package_ = "package bytes \x00\x01\x02 and more\n";
    package_.append(100000, 'x');
    write_file(dir_->file("package"), package_);
    prehashed_ = minisign_sign(ours_, dir_->file("package"));
    legacy_ = minisign_sign(ours_, dir_->file("package"), true);
    // The same bytes are signed from a separate file, so theirs_sig_ is a genuine signature of
    // this package and is wrong only in the key that made it.
    write_file(dir_->file("theirs-package"), package_);
    theirs_sig_ = minisign_sign(theirs_, dir_->file("theirs-package"));
  }
  static void TearDownTestSuite() { delete dir_; }

  // Builds a new vector on each call, so a test may alter its copy without touching package_.
  static std::vector<std::uint8_t> data() { return bytes_of(package_); }

  // A pointer lets the directory be created and destroyed with the suite instead of living until
  // the program ends.
  static inline TempDir* dir_;
  static inline MinisignKeys ours_, theirs_;
  static inline std::string package_, prehashed_, legacy_, theirs_sig_;
};

// Splits at '\n' and drops it; a '\r' would stay in the line. A final newline adds no empty line,
// but blank lines inside are kept: "a\n\nb" gives "a", "" and "b". Empty text gives no lines at
// all.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(text.substr(start, nl - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Ends the last line with a newline too, so splitting and joining gives back a newline-terminated
// text unchanged.
std::string join(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// The index counts from 0, and at() throws when the text has too few lines. The new line may
// itself hold a '\n', which is how a case below inserts a blank line.
std::string with_line(const std::string& text, std::size_t index, const std::string& line) {
  auto lines = lines_of(text);
  lines.at(index) = line;
  return join(lines);
}

// Re-encodes line `index` after changing its decoded bytes.
std::string with_bytes(const std::string& text, std::size_t index,
                       const std::function<void(std::vector<std::uint8_t>&)>& change) {
  auto bytes = base64_decode(lines_of(text).at(index));
  // ASSERT_TRUE cannot be used here: it returns without a value, and this function has to return a
  // string.
  EXPECT_TRUE(bytes);
  change(*bytes);
  return with_line(text, index, base64_encode(*bytes));
}

TEST_F(Minisign, ToolSignaturesVerify) {
  // The tool signs prehashed ("ED") by default and plain ("Ed") with -l; both must pass.
  EXPECT_TRUE(parse_minisign_signature(prehashed_)->prehashed);
  EXPECT_FALSE(parse_minisign_signature(legacy_)->prehashed);
  // Pointers keep the loop from copying both signature texts into the list.
  for (const auto* sig : {&prehashed_, &legacy_}) {
    auto s = verify_minisign(data(), *sig, ours_.public_key_text);
    EXPECT_TRUE(s) << s.message();
  }
  // Line ends written on another system change nothing.
  std::string crlf;
  // lines_of has removed the '\n', so this rebuilds the same signature with "\r\n" line ends.
  for (const auto& l : lines_of(prehashed_)) crlf += l + "\r\n";
  auto s = verify_minisign(data(), crlf, ours_.public_key_text);
  EXPECT_TRUE(s) << s.message();
  // Searching backwards from position 0 can match only at the start, so this is a "starts with"
  // test.
  EXPECT_EQ(parse_minisign_signature(prehashed_)->trusted_comment.rfind("timestamp:", 0), 0u);
}

TEST_F(Minisign, RefusesEveryAlteredSignature) {
  std::vector<std::uint8_t> flipped = data();
  // Flips one bit: byte 5 is the 'g' of "package" (0x67), which becomes 'f' (0x66). The length
  // stays the same.
  flipped[5] ^= 0x01;
  std::vector<std::uint8_t> longer = data();
  longer.push_back('x');

  struct Case {
    const char* name;
    std::vector<std::uint8_t> data;
    std::string signature;
    const char* error;
  };
  // A minisign signature has four lines: untrusted comment (0), signature (1), trusted comment (2)
  // and global signature (3). The edits below rely on these indexes.
  const std::string sig_line = lines_of(prehashed_)[1];
  const std::string global_line = lines_of(prehashed_)[3];
  // The signature line decodes to 74 bytes: 2 for the algorithm, 8 for the key id and 64 for the
  // signature. That makes 100 characters ending in one '='. Dropping four characters leaves valid
  // Base64 of 72 bytes, so the length check must catch it; dropping one breaks the last group, so
  // decoding fails. Appending "AAAA" puts text after the padding, which is a decoding error and
  // not a length error.
  const Case cases[] = {
      {"flipped package byte", flipped, prehashed_, "the data does not match its signature"},
      {"flipped byte, legacy", flipped, legacy_, "the data does not match its signature"},
      {"one byte more", longer, prehashed_, "the data does not match its signature"},
      {"altered trusted comment", data(), with_line(prehashed_, 2, lines_of(prehashed_)[2] + "x"),
       "the trusted comment does not match its global signature"},
      {"another key's signature", data(), theirs_sig_, "not with the configured key"},
      {"another key's signature under our key id", data(),
       with_bytes(theirs_sig_, 1,
                  [](auto& b) {
                    // Bytes 2 to 9 hold the key id. With our id copied in, the key id comparison
                    // passes, and only the signature check itself can refuse the text.
                    auto ours = parse_minisign_public_key(ours_.public_key_text)->key_id;
                    std::copy(ours.begin(), ours.end(), b.begin() + 2);
                  }),
       "the data does not match its signature"},
      {"flipped signature byte", data(), with_bytes(prehashed_, 1, [](auto& b) { b[20] ^= 0x80; }),
       "the data does not match its signature"},
      {"legacy algorithm claimed for a prehashed signature", data(),
       with_bytes(prehashed_, 1, [](auto& b) { b[1] = 'd'; }), "the data does not match its signature"},
      {"unknown algorithm", data(), with_bytes(prehashed_, 1, [](auto& b) { b[0] = 'X'; }),
       "algorithm other than Ed25519"},
      {"truncated signature line", data(), with_line(prehashed_, 1, sig_line.substr(0, sig_line.size() - 4)),
       "truncated or extra Base64"},
      {"signature line cut mid-group", data(),
       with_line(prehashed_, 1, sig_line.substr(0, sig_line.size() - 1)),
       "signature line is not valid Base64"},
      {"extra bytes on the signature line", data(),
       with_bytes(prehashed_, 1, [](auto& b) { b.push_back(0); }), "truncated or extra Base64"},
      {"Base64 appended to the signature line", data(), with_line(prehashed_, 1, sig_line + "AAAA"),
       "signature line is not valid Base64"},
      {"text after the signature line's Base64", data(), with_line(prehashed_, 1, sig_line + " x"),
       "signature line is not valid Base64"},
      {"truncated global signature", data(),
       with_line(prehashed_, 3, global_line.substr(0, global_line.size() - 4)), "truncated or extra Base64"},
      {"empty global signature", data(), with_line(prehashed_, 3, ""), "no global signature line"},
      {"blank line before the global signature", data(), with_line(prehashed_, 3, "\n" + global_line),
       "global signature line is empty"},
      {"no trusted comment", data(), join({lines_of(prehashed_)[0], sig_line}),
       "no \"trusted comment: \" line"},
      {"no global signature", data(), join({lines_of(prehashed_)[0], sig_line, lines_of(prehashed_)[2]}),
       "no global signature line"},
      {"extra line", data(), prehashed_ + "RWQ=\n", "extra lines after its global signature"},
      {"not a minisign text", data(), "hello world\n", "not a minisign signature file"},
      {"a public key instead", data(), ours_.public_key_text, "signature line holds 42 bytes"},
      {"empty", data(), "", "not a minisign signature file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = verify_minisign(c.data, c.signature, ours_.public_key_text);
    // An accepted bad signature ends the test at once, since there would be no error message to
    // compare.
    ASSERT_FALSE(s);
    EXPECT_NE(s.message().find(c.error), std::string::npos) << s.message();
  }
}

TEST_F(Minisign, RefusesMalformedPublicKeys) {
  const std::string key_line = lines_of(ours_.public_key_text)[1];
  struct Case {
    const char* name;
    std::string key;
    const char* error;
  };
  // The key line decodes to 42 bytes (2 algorithm, 8 key id, 32 key), which fill 56 characters
  // without padding. Appending "AAAA" therefore still decodes, to 45 bytes, and is refused for its
  // length, unlike the same edit on a signature line.
  const Case cases[] = {
      {"not a minisign text", "ssh-ed25519 AAAA\n", "not a minisign public-key file"},
      {"key line alone", key_line + "\n", "not a minisign public-key file"},
      {"comment alone", lines_of(ours_.public_key_text)[0] + "\n", "no key line"},
      {"truncated key", with_line(ours_.public_key_text, 1, key_line.substr(0, key_line.size() - 4)),
       "truncated or extra Base64"},
      {"extra Base64", with_line(ours_.public_key_text, 1, key_line + "AAAA"), "truncated or extra Base64"},
      {"bad character", with_line(ours_.public_key_text, 1, "*" + key_line.substr(1)), "not valid Base64"},
      {"not Ed25519", with_bytes(ours_.public_key_text, 1, [](auto& b) { b[1] = 'D'; }),
       "not a minisign Ed25519"},
      {"extra line", ours_.public_key_text + key_line + "\n", "extra lines after its key line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Data and signature are good here, so the key text is the only possible cause of a refusal.
    auto s = verify_minisign(data(), prehashed_, c.key);
    ASSERT_FALSE(s);
    EXPECT_NE(s.message().find(c.error), std::string::npos) << s.message();
  }
}

TEST_F(Minisign, KeyIdReadsAsTheToolPrintsIt) {
  // The expected id comes from the comment the tool wrote, so a wrong byte order or digit format
  // in format_key_id shows up here.
  auto key = parse_minisign_public_key(ours_.public_key_text);
  ASSERT_TRUE(key) << key.message();
  // minisign writes "untrusted comment: minisign public key <ID>".
  EXPECT_NE(lines_of(ours_.public_key_text)[0].find(format_key_id(key->key_id)), std::string::npos)
      << ours_.public_key_text;
}

TEST(Base64, RoundTripsAndDecodesStrictly) {
  // Lengths 0 to 6 reach each padding form: "f" needs "==", "fo" needs "=" and "foo" needs none.
  // Empty text must decode successfully to no bytes.
  for (std::string text : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
    auto encoded = base64_encode(bytes_of(text));
    auto decoded = base64_decode(encoded);
    ASSERT_TRUE(decoded) << encoded;
    EXPECT_EQ(std::string(decoded->begin(), decoded->end()), text);
  }
  EXPECT_EQ(base64_encode(bytes_of("foobar")), "Zm9vYmFy");
  auto padded = base64_decode(" Zm9vYg==\n");  // blanks around are fine
  ASSERT_TRUE(padded);
  // "Zm9v" gives three bytes and "Yg==" gives one, so the result is the four bytes of "foob".
  EXPECT_EQ(padded->size(), 4u);
  // These cover missing or partial padding, a blank or newline inside, padding after a full group,
  // and '-' from the URL-safe alphabet. "Zm9vYh==" has the right shape, but 'h' is 33 (100001) and
  // its low four bits belong to no byte; they must be zero, as in 'g' (100000). Otherwise two
  // texts would decode to the same bytes.
  for (const char* bad : {"Zm9vYg", "Zm9vYg=", "Zm9v Ymfy", "Zm9vYh==", "Zm9vYmFy=", "Zm9v\nYmFy", "Zm9-"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(base64_decode(bad));
  }
}

}  // namespace
