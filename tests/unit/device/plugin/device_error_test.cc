#include "device/plugin/device_error.h"

#include <gtest/gtest.h>

#include "device/plugin/domain.h"

namespace dazo_device {
namespace {

TEST(DeviceError, RecordsHoldCodeThenMessage) {
  struct Case {
    DeviceError error;
    const char* record;
  };
  const Case cases[] = {
      {DeviceError::domain_not_enabled("storage"),
       R"({"code":"domain_not_enabled","message":"domain not enabled: storage"})"},
      {DeviceError::permission_denied("audioinput"),
       R"({"code":"permission_denied","message":"permission denied for audioinput"})"},
      {DeviceError::permission_restricted("audioinput"),
       R"({"code":"permission_restricted","message":"permission restricted for audioinput"})"},
      {DeviceError::unsupported("sample format I32"),
       R"({"code":"unsupported","message":"unsupported on this surface: sample format I32"})"},
      {DeviceError::device_not_found("USB \"Mic\""),
       R"({"code":"device_not_found","message":"device not found: USB \"Mic\""})"},
      {DeviceError::internal("No such file or directory"),
       R"({"code":"internal","message":"No such file or directory"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(serialize_device_error(c.error).dump(), c.record);
  }
}

TEST(EnsureDomainEnabled, PassesOnlyListedDomains) {
  EXPECT_TRUE(ensure_domain_enabled({Domain::Media}, Domain::Media).ok());
  EXPECT_TRUE(ensure_domain_enabled({Domain::Storage, Domain::Media}, Domain::Media).ok());
  DeviceResult<void> refused = ensure_domain_enabled({Domain::Media}, Domain::Storage);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), DeviceError::domain_not_enabled("storage"));
  EXPECT_EQ(ensure_domain_enabled({}, Domain::Media).error(), DeviceError::domain_not_enabled("media"));
}

}  // namespace
}  // namespace dazo_device
