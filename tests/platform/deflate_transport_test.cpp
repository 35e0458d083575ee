// COMPRESS DEFLATE beneath the line reader: requests deflated whole and
// flushed, replies inflated in every grouping of the bytes, output that
// overflows the caller's buffer, the bytes that came with the reply that
// turned it on, and the corrupt and cut streams that must fail, not hang.
#include "platform/deflate_transport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/deflate_stream.h"
#include "tests/support/test_transport.h"

namespace {

using platform::IoStatus;

struct Deflated {
  explicit Deflated(std::string_view received = {}) {
    auto test = std::make_unique<TestTransport>();
    inner = test.get();
    transport = platform::DeflateTransport::Make(std::move(test), received);
  }

  // Receives until the stream ends or fails, |piece| bytes asked at a time.
  std::string ReceiveAll(std::size_t piece, IoStatus& end) {
    std::string got;
    std::string buffer(piece, '\0');
    for (;;) {
      const platform::IoResult r = transport->Receive(&buffer[0], piece);
      if (r.status != IoStatus::kDone) {
        end = r.status;
        return got;
      }
      EXPECT_GT(r.bytes, 0u);
      EXPECT_LE(r.bytes, piece);
      got.append(buffer, 0, r.bytes);
    }
  }

  TestTransport* inner;
  std::unique_ptr<platform::DeflateTransport> transport;
};

std::string Reply(std::size_t size) {
  std::string reply;
  for (std::size_t n = 0; reply.size() < size; ++n) reply += std::to_string(n * 7919) + " s\r\n";
  reply.resize(size);
  return reply;
}

TEST(DeflateTransport, ARequestGoesOutDeflatedAndFlushed) {
  Deflated d;
  const std::string request = "GROUP g\r\n";
  const platform::IoResult sent = d.transport->Send(request.data(), request.size());
  EXPECT_EQ(sent.status, IoStatus::kDone);
  EXPECT_EQ(sent.bytes, request.size());
  // A sync flush ends with an empty stored block: the server can inflate
  // the whole request without more.
  ASSERT_GE(d.inner->sent.size(), 4u);
  EXPECT_EQ(d.inner->sent.substr(d.inner->sent.size() - 4), std::string("\0\0\xff\xff", 4));
  EXPECT_EQ(Inflated(d.inner->sent), request);
  EXPECT_FALSE(d.transport->HasPendingOutput());
}

TEST(DeflateTransport, WhatTheSocketDoesNotTakeWaitsAndGoesOutWithTheNextReceive) {
  Deflated d;
  // The socket takes 3 bytes, then no more for now.
  d.inner->sendPiece = 3;
  d.inner->sendOutcomes = {IoStatus::kDone, IoStatus::kWouldBlock};
  const std::string request = "HDR Subject 1-2000\r\n";
  EXPECT_EQ(d.transport->Send(request.data(), request.size()).bytes, request.size());
  EXPECT_TRUE(d.transport->HasPendingOutput());
  // The next send waits until it has gone.
  d.inner->sendOutcomes = {IoStatus::kWouldBlock};
  EXPECT_EQ(d.transport->Send("QUIT\r\n", 6).status, IoStatus::kWouldBlock);
  d.inner->sendPiece = static_cast<std::size_t>(-1);
  char byte;
  d.inner->incoming.push_back({IoStatus::kWouldBlock, ""});
  EXPECT_EQ(d.transport->Receive(&byte, 1).status, IoStatus::kWouldBlock);
  EXPECT_FALSE(d.transport->HasPendingOutput());
  EXPECT_EQ(Inflated(d.inner->sent), request);
}

TEST(DeflateTransport, RepliesInflateInEveryGroupingAndBufferSize) {
  DeflateStream server;
  const std::string first = Reply(300);
  const std::string second = Reply(70000);  // more than one receive of the reader
  std::string wire = server.Next(first);
  wire += server.Next(second);
  for (std::size_t piece : {std::size_t{1}, std::size_t{7}, wire.size() - 1, wire.size()}) {
    for (std::size_t buffer : {std::size_t{1}, std::size_t{4095}, std::size_t{65536}}) {
      Deflated d;
      d.inner->Deliver(wire, piece);
      IoStatus end;
      const std::string got = d.ReceiveAll(buffer, end);
      EXPECT_EQ(got.size(), first.size() + second.size()) << piece << " " << buffer;
      EXPECT_TRUE(got == first + second) << piece << " " << buffer;
      // Closed right after a flush: the stream ended in order.
      EXPECT_EQ(end, IoStatus::kClosed);
      EXPECT_FALSE(d.transport->Broken());
    }
  }
}

TEST(DeflateTransport, BytesReceivedWithTheReplyThatTurnedItOnAreTheStreamsFirst) {
  DeflateStream server;
  const std::string wire = server.Next("211 1 1 1 g\r\n");
  Deflated d(std::string_view(wire).substr(0, 5));
  d.inner->Deliver(wire.substr(5));
  IoStatus end;
  EXPECT_EQ(d.ReceiveAll(64, end), "211 1 1 1 g\r\n");
}

TEST(DeflateTransport, ACorruptStreamFails) {
  DeflateStream server;
  std::string wire = server.Next("225 hdr\r\n1 a\r\n.\r\n");
  // Block type 3 does not exist.
  wire[0] = static_cast<char>(0x07);
  Deflated d;
  d.inner->Deliver(wire);
  IoStatus end;
  d.ReceiveAll(64, end);
  EXPECT_EQ(end, IoStatus::kFailed);
  EXPECT_TRUE(d.transport->Broken());
  EXPECT_TRUE(d.transport->Corrupt());
  // And stays failed.
  char byte;
  EXPECT_EQ(d.transport->Receive(&byte, 1).status, IoStatus::kFailed);
}

// Cut by a close (the stream ends) or by a reset (a receive fails): inside
// a block the stream is broken either way; at a flush it is not, and the
// end is the inner stream's own.
TEST(DeflateTransport, AStreamCutInsideABlockFailsAndOneCutAtAFlushEnds) {
  DeflateStream server;
  const std::string wire = server.Next(Reply(5000));
  for (IoStatus cutBy : {IoStatus::kClosed, IoStatus::kFailed}) {
    for (std::size_t cut : {std::size_t{1}, wire.size() / 2, wire.size() - 1, wire.size()}) {
      const std::string context = std::string(cutBy == IoStatus::kClosed ? "closed" : "reset") +
                                  " after " + std::to_string(cut);
      Deflated d;
      d.inner->Deliver(wire.substr(0, cut));
      if (cutBy == IoStatus::kFailed) d.inner->incoming.push_back({IoStatus::kFailed, ""});
      IoStatus end;
      d.ReceiveAll(100, end);
      const bool whole = cut == wire.size();
      EXPECT_EQ(end, whole ? cutBy : IoStatus::kFailed) << context;
      EXPECT_EQ(d.transport->Broken(), !whole) << context;
      EXPECT_FALSE(d.transport->Corrupt()) << context;
    }
  }
}

}  // namespace
