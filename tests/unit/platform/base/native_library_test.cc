/*
 * Exercises run-time loading against the C library, which is present on the platform, and against
 * names that do not exist. The first tests open a library and look up single entry points; the
 * last one fills a whole table through a callback that reports whether each binding worked.
 */
#include "platform/base/native_library.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

TEST(NativeLibrary, GivesTypedSymbols) {
  auto libc = platform::NativeLibrary::open("libc.so.6");
  ASSERT_TRUE(libc.ok()) << libc.message();
  auto length = libc->symbol<size_t (*)(const char*)>("strlen");
  ASSERT_TRUE(length.ok()) << length.message();
  // A call through the pointer shows that the address is the right function, not merely non-null.
  EXPECT_EQ((*length)("four"), 4u);
}

TEST(NativeLibrary, MissingPiecesAreErrorsNamingThem) {
  auto libc = platform::NativeLibrary::open("libc.so.6");
  ASSERT_TRUE(libc.ok());
  void (*entry)() = nullptr;
  platform::Status bound = libc->bind("no_such_entry_point", entry);
  ASSERT_FALSE(bound.ok());
  EXPECT_NE(bound.message().find("no_such_entry_point"), std::string::npos) << bound.message();
  // A failed bind leaves the caller's pointer null.
  EXPECT_EQ(entry, nullptr);

  auto missing = platform::NativeLibrary::open("libdazo-not-installed.so.0");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.message().find("libdazo-not-installed.so.0"), std::string::npos) << missing.message();
}

struct LibcTable {
  // Kept beside the pointers, which are usable only while the library stays loaded.
  platform::NativeLibrary library;
  size_t (*strlen)(const char*) = nullptr;
  void (*missing)() = nullptr;
};

TEST(NativeLibrary, KeptTablesHaveEveryEntryPointOrAreNull) {
  // Held where the process keeps it, as a caller does.
  static const LibcTable* bound = platform::keep_library_table<LibcTable>(
      "libc.so.6",
      [](const platform::NativeLibrary& so, LibcTable& t) { return bool(so.bind("strlen", t.strlen)); });
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(bound->strlen("four"), 4u);

  EXPECT_EQ(platform::keep_library_table<LibcTable>("libc.so.6",
                                                    [](const platform::NativeLibrary& so, LibcTable& t) {
                                                      // The first bind succeeds and the second fails, so
                                                      // the callback gives false and the half-filled table
                                                      // is not handed out.
                                                      return so.bind("strlen", t.strlen) &&
                                                             so.bind("no_such_entry_point", t.missing);
                                                    }),
            nullptr);
  // This callback would accept anything, so the null comes from the failed open.
  EXPECT_EQ(
      platform::keep_library_table<LibcTable>(
          "libdazo-not-installed.so.0", [](const platform::NativeLibrary&, LibcTable&) { return true; }),
      nullptr);
}

}  // namespace
