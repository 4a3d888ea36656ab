/*
 * Tests the byte stream that carries records to a page, and the registry that hands out one such
 * stream per document. Producers push records, a reader takes bytes in pieces of any size, and
 * acknowledgements from the page open the way for more. Limits on queued bytes, wake-ups and
 * closing are each checked on a bare queue before the registry test combines them with tokens.
 */
#include "platform/ipc/record_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/ipc/page_streams.h"

namespace {

using platform::ipc::Bytes;
using platform::ipc::PageStreams;
using platform::ipc::QueueLimits;
using platform::ipc::RecordKind;
using platform::ipc::RecordQueue;

// Everything the queue gives, read `step` bytes at a time.
Bytes drain(RecordQueue& queue, size_t step) {
  Bytes out;
  std::vector<uint8_t> buffer(step);
  for (;;) {
    auto taken = queue.take(buffer.data(), buffer.size());
    // Waiting and ended both stop the loop, so a return does not mean that the queue is empty: the
    // allowance may be used up.
    if (taken.state != RecordQueue::State::Data) return out;
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(taken.bytes));
  }
}

// Builds the expected bytes independently of the queue: a 16-byte header, then the body. The
// length is in bytes 0 to 3 and the id in bytes 8 to 15, both with the lowest byte first; byte 4
// is the kind and bytes 5 to 7 stay zero. A length of 7 starts 07 00 00 00.
Bytes record(uint32_t length, uint8_t kind, uint64_t id, const std::string& body) {
  Bytes r(16, 0);
  for (int i = 0; i < 4; ++i) r[i] = static_cast<uint8_t>(length >> (8 * i));
  r[4] = kind;
  for (int i = 0; i < 8; ++i) r[8 + i] = static_cast<uint8_t>(id >> (8 * i));
  r.insert(r.end(), body.begin(), body.end());
  return r;
}

TEST(RecordQueue, FramesRecordsInSendOrderWhateverTheReadSize) {
  // The four records make 76 bytes. Steps of 1 and 7 cut headers apart, 16 ends right after the
  // first header, 17 goes one byte into its body, and 4096 takes everything in one read.
  for (size_t step : {1, 7, 16, 17, 4096}) {
    SCOPED_TRACE(step);
    RecordQueue queue;
    ASSERT_EQ(queue.push(RecordKind::ChannelJson, 5, std::string("{\"a\":1}")), RecordQueue::Pushed::Queued);
    // Eight different id bytes reveal any mistake in their order.
    ASSERT_EQ(queue.push(RecordKind::ChannelRaw, 0x0102030405060708ull, Bytes{0, 255, 7}),
              RecordQueue::Pushed::Queued);
    // An empty body still travels as a bare header.
    ASSERT_EQ(queue.push(RecordKind::ChannelRaw, 9, Bytes{}), RecordQueue::Pushed::Queued);
    ASSERT_EQ(queue.push(RecordKind::Event, 1ull << 40, std::string("{}")), RecordQueue::Pushed::Queued);
    Bytes expected;
    for (const Bytes& r :
         {record(7, 1, 5, "{\"a\":1}"), record(3, 2, 0x0102030405060708ull, std::string("\0\xff\x07", 3)),
          record(0, 2, 9, ""), record(2, 3, 1ull << 40, "{}")})
      expected.insert(expected.end(), r.begin(), r.end());
    EXPECT_EQ(drain(queue, step), expected);
    EXPECT_EQ(queue.queued_bytes(), 0u);
  }
}

TEST(RecordQueue, HandsOverOnlyWhatTheAllowanceLetsUntilThePageAcknowledges) {
  // The first limit bounds the bytes queued, the second the bytes given but not yet acknowledged.
  RecordQueue queue(QueueLimits{1 << 20, 100});
  // 316 bytes with the header, and the header counts against the allowance.
  ASSERT_EQ(queue.push(RecordKind::ChannelRaw, 1, Bytes(300, 1)), RecordQueue::Pushed::Queued);
  EXPECT_EQ(drain(queue, 64).size(), 100u);
  // Acknowledgements are running totals: 40 allows up to 140, and 100 have gone.
  queue.acknowledge(40);
  EXPECT_EQ(drain(queue, 64).size(), 40u);
  queue.acknowledge(100000);  // more than was ever given counts as all of it
  // The total is capped at the 140 given, which allows up to 240 and so 100 more.
  EXPECT_EQ(drain(queue, 512).size(), 100u);
  queue.acknowledge(240);
  // The limit is now 340, but only 76 of the 316 bytes are left.
  EXPECT_EQ(drain(queue, 512).size(), 76u);
}

TEST(RecordQueue, DropsWhatFindsTheQueueFullOnceAnEpisode) {
  RecordQueue queue(QueueLimits{1000, 1 << 20});
  // A record larger than the bound still goes when the queue is below it.
  EXPECT_EQ(queue.push(RecordKind::ChannelRaw, 1, Bytes(4000, 1)), RecordQueue::Pushed::Queued);
  // The first loss of an episode is told apart from the later ones, so a caller can report it
  // once.
  EXPECT_EQ(queue.push(RecordKind::ChannelRaw, 1, Bytes(10, 1)), RecordQueue::Pushed::DroppedFirst);
  EXPECT_EQ(queue.push(RecordKind::Event, 1, std::string("{}")), RecordQueue::Pushed::Dropped);
  EXPECT_EQ(queue.queued_bytes(), 4016u);
  // Partly read is not caught up: the episode goes on.
  uint8_t some[100];
  ASSERT_EQ(queue.take(some, sizeof some).bytes, 100u);
  EXPECT_EQ(queue.push(RecordKind::ChannelRaw, 1, Bytes(10, 1)), RecordQueue::Pushed::Dropped);
  EXPECT_EQ(drain(queue, 1024).size(), 3916u);
  // After 38 records 988 bytes are queued, so the 39th is still let in and brings the total to
  // 1014.
  for (int i = 0; i < 39; ++i)  // 26 bytes each: the 39th ends above 1000
    ASSERT_EQ(queue.push(RecordKind::ChannelRaw, 1, Bytes(10, 1)), RecordQueue::Pushed::Queued) << i;
  // The full drain ended the earlier episode, so this loss counts as a first one again.
  EXPECT_EQ(queue.push(RecordKind::ChannelRaw, 1, Bytes(10, 1)), RecordQueue::Pushed::DroppedFirst);
  EXPECT_LE(queue.queued_bytes(), 1000u + 26u);
}

TEST(RecordQueue, WakesAWaitingReaderOnceAndEndsOnClose) {
  RecordQueue queue;
  std::atomic<int> wakes{0};
  queue.set_wake([&] { ++wakes; });
  uint8_t buffer[64];
  // Finding nothing marks the reader as waiting, which is what makes the next push wake it.
  EXPECT_EQ(queue.take(buffer, sizeof buffer).state, RecordQueue::State::Wait);
  std::thread producer([&] {
    for (int i = 0; i < 100; ++i) queue.push(RecordKind::ChannelRaw, 1, Bytes(8, 2));
  });
  producer.join();
  // The first push used up the wake; the other 99 find no one waiting.
  EXPECT_EQ(wakes.load(), 1);
  EXPECT_EQ(queue.take(buffer, sizeof buffer).state, RecordQueue::State::Data);
  drain(queue, 64);
  EXPECT_EQ(queue.take(buffer, sizeof buffer).state, RecordQueue::State::Wait);
  queue.push(RecordKind::ChannelRaw, 1, Bytes(8, 2));
  queue.close();
  // The push woke the reader, so the close right after it adds no third wake.
  EXPECT_EQ(wakes.load(), 2);
  // Closing drops the record that was still unread.
  EXPECT_EQ(queue.queued_bytes(), 0u);
  EXPECT_EQ(queue.take(buffer, sizeof buffer).state, RecordQueue::State::End);
  EXPECT_EQ(queue.push(RecordKind::ChannelRaw, 1, Bytes(8, 2)), RecordQueue::Pushed::Closed);
}

TEST(PageStreams, OneStreamPerDocumentNamedOnlyByItsToken) {
  PageStreams streams;
  auto first = streams.open(7, "main");
  ASSERT_TRUE(first.ok());
  const std::string token = (*first)->token();
  EXPECT_EQ(token.size(), 32u);
  // The web view's id already has a live stream, and a new one can open only after the old has
  // ended.
  EXPECT_FALSE(streams.open(7, "main").ok()) << "a second stream for the same document";
  EXPECT_EQ(streams.find(7, token), *first);
  // Near misses in length and content must all fail, so the match is on the whole token.
  for (std::string other : {std::string(), token.substr(1), token + "0", std::string(32, '0')})
    EXPECT_EQ(streams.find(7, other), nullptr) << other;
  EXPECT_EQ(streams.find(8, token), nullptr) << "another web view";
  // The stream's first record is the token the page names itself by.
  uint8_t head[16 + 32];
  auto taken = (*first)->queue()->take(head, sizeof head);
  ASSERT_EQ(taken.bytes, sizeof head);
  EXPECT_EQ(head[4], static_cast<uint8_t>(RecordKind::Document));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(head + 16), 32), token);

  (*first)->deliver_event(3, "{}");
  streams.end(7);  // the next document committed
  EXPECT_TRUE((*first)->queue()->closed());
  EXPECT_EQ((*first)->queue()->queued_bytes(), 0u);
  EXPECT_EQ(streams.find(7, token), nullptr);
  auto second = streams.open(7, "main");
  ASSERT_TRUE(second.ok());
  EXPECT_NE((*second)->token(), token);
  (*first)->deliver_event(3, "{\"late\":true}");
  // The new queue holds just its own opening record, so a late send through the old stream stays
  // with the closed queue.
  EXPECT_EQ((*second)->queue()->queued_bytes(), 16u + 32u) << "the old document's send reached the new one";
}

}  // namespace
