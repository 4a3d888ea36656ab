// The device plugin's command bodies on the real capture pipeline.

#include <gtest/gtest.h>

#include <thread>

#include "device/plugin/media_commands.h"
#include "device/plugin/storage_command.h"
#include "tests/support/alsa_test_env.h"
#include "tests/support/frame_collector.h"
#include "tests/support/storage_fixture.h"

namespace dazo_device {
namespace {

using dazo_test::AlsaTestEnv;
using dazo_test::FrameCollector;

std::string record_of(const DeviceError& e) { return serialize_device_error(e).dump(); }

// Waits for frames, then checks that none arrive once the stop has returned.
void expect_stopped(FrameCollector& collector) {
  collector.mark_stopped();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(collector.frame_after_stop());
}

TEST(MediaStartPcm, RepliesWithTheStreamInKeyOrder) {
  AlsaTestEnv::get();
  DeviceState state;
  auto collector = FrameCollector::make();
  DeviceResult<PcmStartReply> reply = media_start_pcm(state, std::nullopt, std::nullopt, collector->sink());
  ASSERT_TRUE(reply.ok()) << reply.error().message();
  EXPECT_EQ(reply->to_json().dump(),
            R"({"leaseId":"pcm-1","device":"default","sampleRate":44100,"channels":1,"frameMs":10})");
  ASSERT_TRUE(collector->wait_for_bytes(882 * 3));
  EXPECT_EQ(collector->frame_sizes(), std::set<size_t>{882});
  media_stop_pcm(state, "pcm-1");
  expect_stopped(*collector);
  EXPECT_TRUE(state.lock()->leases.empty());
}

TEST(MediaStartPcm, BlankOrDefaultNamesOpenTheDefaultDevice) {
  AlsaTestEnv::get();
  DeviceState state;
  const std::optional<std::string> names[] = {std::nullopt, "", " \t ", "default", "  default\n"};
  for (const std::optional<std::string>& name : names) {
    SCOPED_TRACE(name.value_or("(absent)"));
    auto collector = FrameCollector::make();
    DeviceResult<PcmStartReply> reply = media_start_pcm(state, name, 0, collector->sink());
    ASSERT_TRUE(reply.ok()) << reply.error().message();
    EXPECT_EQ(reply->device, "default");
    EXPECT_EQ(reply->frame_ms, 1u);
    media_stop_pcm(state, reply->lease_id);
  }
}

TEST(MediaStartPcm, LeasesCountUpAndFailuresTakeNoNumber) {
  AlsaTestEnv::get();
  DeviceState state;
  auto first = FrameCollector::make();
  auto second = FrameCollector::make();
  DeviceResult<PcmStartReply> a = media_start_pcm(state, std::nullopt, 10, first->sink());
  DeviceResult<PcmStartReply> b = media_start_pcm(state, std::string("LINEAR"), 10, second->sink());
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(a->lease_id, "pcm-1");
  EXPECT_EQ(b->lease_id, "pcm-2");
  EXPECT_EQ(b->device, "dazo_linear");
  // Each lease streams to its own channel.
  EXPECT_TRUE(first->wait_for_bytes(882));
  EXPECT_TRUE(second->wait_for_bytes(882));

  struct Failure {
    std::optional<std::string> device;
    std::optional<uint32_t> frame_ms;
    const char* record;
  };
  const Failure failures[] = {
      {std::string(" no-such-mic "), 10,
       R"({"code":"device_not_found","message":"device not found: no-such-mic"})"},
      {std::nullopt, 10001,
       R"({"code":"unsupported","message":"unsupported on this surface: frameMs above 10000"})"},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.record);
    auto token = std::make_shared<int>(0);
    DeviceResult<PcmStartReply> failed =
        media_start_pcm(state, f.device, f.frame_ms, [token](std::vector<uint8_t>) {});
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(record_of(failed.error()), f.record);
    EXPECT_EQ(token.use_count(), 1) << "the channel outlived the failed start";
  }

  // Stopping one lease leaves the other running; unknown and repeated ids are fine.
  media_stop_pcm(state, "pcm-1");
  expect_stopped(*first);
  media_stop_pcm(state, "pcm-1");
  media_stop_pcm(state, "pcm-99");
  EXPECT_TRUE(state.lock()->leases.contains("pcm-2"));

  auto third = FrameCollector::make();
  DeviceResult<PcmStartReply> c = media_start_pcm(state, std::nullopt, 10, third->sink());
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c->lease_id, "pcm-3");

  // A page load ends every lease but keeps the counter.
  end_all_leases(state);
  expect_stopped(*second);
  expect_stopped(*third);
  EXPECT_TRUE(state.lock()->leases.empty());
  auto fourth = FrameCollector::make();
  DeviceResult<PcmStartReply> d = media_start_pcm(state, std::nullopt, 10, fourth->sink());
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d->lease_id, "pcm-4");
  end_all_leases(state);
  expect_stopped(*fourth);
  end_all_leases(state);
}

TEST(MediaStartPcm, PermissionIsRecordedGrantedEvenWhenTheStartFails) {
  AlsaTestEnv::get();
  DeviceState state;
  EXPECT_TRUE(state.lock()->permissions.empty());
  DeviceResult<PcmStartReply> failed = media_start_pcm(state, std::string("no-such-mic"), 10, nullptr);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().kind(), DeviceError::Kind::DeviceNotFound);
  EXPECT_EQ(state.lock()->permissions.at(Permission::AudioInput), PermissionState::Granted);
  EXPECT_EQ(state.lock()->next_lease, 0u);
}

TEST(MediaStartPcm, GatesAndRecordedAnswersRefuseBeforeAnyDevice) {
  AlsaTestEnv::get();
  struct Case {
    const char* name;
    std::vector<Domain> domains;
    bool unsupported_surface;
    std::optional<PermissionState> recorded;
    const char* record;
  };
  const Case cases[] = {
      {"media disabled",
       {Domain::Storage},
       false,
       std::nullopt,
       R"({"code":"domain_not_enabled","message":"domain not enabled: media"})"},
      {"surface without devices",
       {Domain::Media},
       true,
       std::nullopt,
       R"({"code":"unsupported","message":"unsupported on this surface: pcm"})"},
      {"denied",
       {Domain::Media},
       false,
       PermissionState::Denied,
       R"({"code":"permission_denied","message":"permission denied for audioinput"})"},
      {"restricted",
       {Domain::Media},
       false,
       PermissionState::Restricted,
       R"({"code":"permission_restricted","message":"permission restricted for audioinput"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceState state(c.domains, c.unsupported_surface);
    if (c.recorded) state.lock()->permissions[Permission::AudioInput] = *c.recorded;
    auto token = std::make_shared<int>(0);
    DeviceResult<PcmStartReply> refused =
        media_start_pcm(state, std::nullopt, 10, [token](std::vector<uint8_t>) {});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(record_of(refused.error()), c.record);
    EXPECT_EQ(token.use_count(), 1);
    auto fields = state.lock();
    EXPECT_TRUE(fields->leases.empty());
    EXPECT_EQ(fields->next_lease, 0u);
    // The gates before the permission check leave no answer behind.
    if (!c.recorded) {
      EXPECT_TRUE(fields->permissions.empty());
    }
  }
}

TEST(MediaStartPcm, AnUnknownRecordedAnswerCountsAsNone) {
  AlsaTestEnv::get();
  DeviceState state;
  state.lock()->permissions[Permission::AudioInput] = static_cast<PermissionState>(7);
  auto collector = FrameCollector::make();
  DeviceResult<PcmStartReply> reply = media_start_pcm(state, std::nullopt, 10, collector->sink());
  ASSERT_TRUE(reply.ok()) << reply.error().message();
  EXPECT_EQ(state.lock()->permissions.at(Permission::AudioInput), PermissionState::Granted);
  end_all_leases(state);
}

TEST(StorageListVolumes, DisabledInThisShell) {
  DeviceState state;
  DeviceResult<nlohmann::ordered_json> listing = storage_list_volumes(state);
  ASSERT_FALSE(listing.ok());
  EXPECT_EQ(record_of(listing.error()),
            R"({"code":"domain_not_enabled","message":"domain not enabled: storage"})");
}

TEST(StorageListVolumes, ListsWhenEnabledUnlessTheSurfaceHasNoDevices) {
  dazo_test::StorageFixture fixture("machine");
  DeviceState no_devices({Domain::Media, Domain::Storage}, true);
  DeviceResult<nlohmann::ordered_json> refused = storage_list_volumes(no_devices, fixture.roots());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(record_of(refused.error()),
            R"({"code":"unsupported","message":"unsupported on this surface: volume_list"})");

  DeviceState state({Domain::Media, Domain::Storage}, false);
  DeviceResult<nlohmann::ordered_json> listing = storage_list_volumes(state, fixture.roots());
  ASSERT_TRUE(listing.ok()) << listing.error().message();
  ASSERT_TRUE(listing->is_array());
  ASSERT_FALSE(listing->empty());
  EXPECT_EQ(
      (*listing)[0].dump(),
      R"({"id":"/dev/sda2","kind":"internal","label":"/","mountPath":"/","capacityBytes":256000,"writable":true})");

  StorageRoots unreadable = fixture.roots();
  unreadable.mount_table = fixture.root() / "missing";
  DeviceResult<nlohmann::ordered_json> failed = storage_list_volumes(state, unreadable);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(record_of(failed.error()), R"({"code":"internal","message":"No such file or directory"})");
}

}  // namespace
}  // namespace dazo_device
