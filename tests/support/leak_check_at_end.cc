// Linked into every unit test binary of the AddressSanitizer build: the leak
// check runs once the last test is done, while static objects still hold
// what they own, so only what the tests and the code under test lost counts.

#include <gtest/gtest.h>
#include <sanitizer/lsan_interface.h>

namespace {

class LeakCheckAtEnd : public ::testing::Environment {
 public:
  // Reports and ends the process with LeakSanitizer's exit code on a leak; the
  // check at exit then does not run a second time.
  void TearDown() override { __lsan_do_leak_check(); }
};

[[maybe_unused]] ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new LeakCheckAtEnd);

}  // namespace
