// The ordered output on its own, on one thread: tickets finished out of order are written in the
// order they were taken, the head streams its records as they come while the others hold theirs,
// a failure is reported after its records, a folder's tickets go in place of the one that stood
// for it, the window bounds the tickets held, a failed output stops all, and memory that runs out
// in the writer fails that input alone.
#include "list/OrderedOutput.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace funcscan {
namespace list {
namespace {

using Ticket = OrderedOutput::Ticket;

/// Notes each write and report as a line; fails the writes from `failAt` (1-based) on, raises at
/// write `raiseAt`, and finds no memory at the writes of `memoryShortAt`.
class Log final : public RecordWriter {
 public:
  bool write(std::string& records) override {
    ++writes;
    if (raiseAt == writes) throw std::runtime_error("raised");
    for (int at : memoryShortAt) {
      if (at == writes) throw std::bad_alloc();
    }
    lines.push_back(records);
    records.clear();
    return failAt == 0 || writes < failAt;
  }
  bool report(const Input& input, const char* reason) override {
    lines.push_back(input.path + ": " + reason);
    return true;
  }

  std::vector<std::string> lines;
  int writes = 0;
  int failAt = 0;
  int raiseAt = 0;
  std::vector<int> memoryShortAt;
};

Input named(const std::string& path) {
  Input input;
  input.path = path;
  return input;
}

/// Appends `text` to `t`.
void put(OrderedOutput& output, Ticket t, std::string text) {
  output.append(t, text);
  EXPECT_EQ(text, "");
}

void end(OrderedOutput& output, Ticket t, std::string text = "", int error = 0,
         const std::string& reason = "") {
  output.finish(t, text, error, reason);
  EXPECT_EQ(text, "");
}

using Lines = std::vector<std::string>;

TEST(OrderedOutput, TicketsFinishedOutOfOrderAreWrittenInTheirOrder) {
  Log log;
  OrderedOutput output(log, 8);
  const Ticket a = output.take(named("a"));
  const Ticket b = output.take(named("b"));
  const Ticket c = output.take(named("c"));
  end(output, c, "c1\n");
  end(output, b, "b1\n");
  EXPECT_EQ(log.lines, Lines{});
  end(output, a, "a1\n");
  EXPECT_EQ(log.lines, (Lines{"a1\n", "b1\n", "c1\n"}));
  EXPECT_TRUE(output.waitUntilWritten());
}

TEST(OrderedOutput, TheHeadStreamsAndTheOthersHoldTheirRecords) {
  Log log;
  OrderedOutput output(log, 8);
  const Ticket a = output.take(named("a"));
  const Ticket b = output.take(named("b"));
  put(output, a, "a1\n");
  EXPECT_EQ(log.lines, Lines{"a1\n"});
  put(output, b, "b1\n");
  put(output, b, "b2\n");
  put(output, a, "a2\n");
  EXPECT_EQ(log.lines, (Lines{"a1\n", "a2\n"}));
  end(output, a);
  EXPECT_EQ(log.lines, (Lines{"a1\n", "a2\n", "b1\nb2\n"}));
  put(output, b, "b3\n");  // the head now
  EXPECT_EQ(log.lines.back(), "b3\n");
  end(output, b, "b4\n");
  EXPECT_EQ(log.lines, (Lines{"a1\n", "a2\n", "b1\nb2\n", "b3\n", "b4\n"}));
}

TEST(OrderedOutput, AFailureIsReportedAfterItsRecords) {
  Log log;
  OrderedOutput output(log, 8);
  const Ticket a = output.take(named("a"));
  const Ticket b = output.take(named("b"));
  const Ticket c = output.take(named("c"));
  const Ticket d = output.take(named("d"));
  put(output, b, "b1\n");
  end(output, b, "b2\n", 5);
  end(output, c, "", 0, "raised");
  end(output, d, "d1\n");
  put(output, a, "a1\n");
  end(output, a, "", 0, "a walk's failure");
  EXPECT_EQ(log.lines, (Lines{"a1\n", "a: a walk's failure", "b1\nb2\n", "b: Input/output error",
                              "c: raised", "d1\n"}));
}

TEST(OrderedOutput, AFolderTakesTheTicketsInPlaceOfTheOneThatStoodForIt) {
  for (const bool folderIsHead : {false, true}) {
    SCOPED_TRACE(folderIsHead ? "the folder at the head" : "a file before it");
    Log log;
    OrderedOutput output(log, 8);
    const Ticket a = output.take(named("a"));
    const Ticket folder = output.take(named("d"));
    const Ticket b = output.take(named("b"));
    if (folderIsHead) end(output, a, "a1\n");
    end(output, b, "b1\n");
    output.expand(folder);
    EXPECT_FALSE(output.waitUntilWritten());  // the folder's tickets are still to come
    Ticket expanded = OrderedOutput::atEnd;
    ASSERT_TRUE(output.nextToExpand(expanded));
    EXPECT_EQ(expanded, folder);
    EXPECT_FALSE(output.nextToExpand(expanded));
    const Ticket inside1 = output.take(named("d/1"), folder);
    const Ticket inside2 = output.take(named("d/2"), folder);
    put(output, inside2, "d2\n");
    end(output, inside1, "d1\n");
    if (!folderIsHead) end(output, a, "a1\n");
    end(output, inside2);
    EXPECT_EQ(log.lines, (Lines{"a1\n", "d1\n", "d2\n"}));
    end(output, folder);
    EXPECT_EQ(log.lines, (Lines{"a1\n", "d1\n", "d2\n", "b1\n"}));
    EXPECT_TRUE(output.waitUntilWritten());
  }
}

TEST(OrderedOutput, TheWindowBoundsTheTicketsHeldButForAHeadBeforeAFolder) {
  Log log;
  OrderedOutput output(log, 2);
  const Ticket folder = output.take(named("d"));
  const Ticket b = output.take(named("b"));
  EXPECT_FALSE(output.hasRoom());
  output.expand(folder);
  EXPECT_TRUE(output.waitForRoom());  // a ticket to expand wakes the walk
  // A ticket before the folder at the head is the head: it goes, one at a time.
  EXPECT_TRUE(output.hasRoom(folder));
  const Ticket inside = output.take(named("d/1"), folder);
  EXPECT_FALSE(output.hasRoom(folder));
  end(output, inside, "d1\n");
  EXPECT_TRUE(output.hasRoom(folder));
  end(output, folder);
  EXPECT_TRUE(output.hasRoom());
  end(output, b, "b1\n");
  EXPECT_EQ(log.lines, (Lines{"d1\n", "b1\n"}));
}

TEST(OrderedOutput, AFailedOutputStopsAll) {
  Log log;
  log.failAt = 2;
  OrderedOutput output(log, 2);
  const Ticket a = output.take(named("a"));
  const Ticket b = output.take(named("b"));
  put(output, a, "a1\n");
  EXPECT_FALSE(output.stopped());
  end(output, b, "b1\n", 5);  // held
  put(output, a, "a2\n");     // fails
  EXPECT_TRUE(output.stopped());
  put(output, a, "a3\n");
  end(output, a, "a4\n");
  EXPECT_EQ(log.lines, (Lines{"a1\n", "a2\n"}));
  EXPECT_TRUE(output.hasRoom());
  EXPECT_FALSE(output.waitForRoom());
  EXPECT_TRUE(output.waitUntilWritten());
}

TEST(OrderedOutput, WhatTheWriterRaisesStopsAllAndIsRaisedAgain) {
  Log log;
  log.raiseAt = 1;
  OrderedOutput output(log, 2);
  const Ticket a = output.take(named("a"));
  end(output, a, "a1\n");
  EXPECT_TRUE(output.stopped());
  EXPECT_THROW(output.waitUntilWritten(), std::runtime_error);
}

TEST(OrderedOutput, MemoryShortInTheWriterFailsThatInputAloneAfterTheRecordsBefore) {
  // Writes 2 (a's second block, as the head) and 3 (b's held records, finished) find no memory:
  // a keeps a1 and drops what follows, b is reported after nothing, c goes on.
  Log log;
  log.memoryShortAt = {2, 3};
  OrderedOutput output(log, 8);
  const Ticket a = output.take(named("a"));
  const Ticket b = output.take(named("b"));
  const Ticket c = output.take(named("c"));
  const Ticket d = output.take(named("d"));
  put(output, a, "a1\n");
  put(output, b, "b1\n");
  put(output, a, "a2\n");
  put(output, a, "a3\n");  // dropped
  end(output, c, "c1\n", 5);
  end(output, b, "b2\n");
  end(output, d, "d1\n");
  EXPECT_EQ(log.lines, Lines{"a1\n"});
  end(output, a, "a4\n", 0, "a later failure");
  EXPECT_FALSE(output.stopped());
  EXPECT_EQ(log.lines, (Lines{"a1\n", "a: Cannot allocate memory", "b: Cannot allocate memory",
                              "c1\n", "c: Input/output error", "d1\n"}));
  EXPECT_TRUE(output.waitUntilWritten());
  // The ticket that a dropped one leaves is taken again with nothing of the failure.
  const Ticket e = output.take(named("e"));
  end(output, e, "e1\n");
  EXPECT_EQ(log.lines.back(), "e1\n");
}

}  // namespace
}  // namespace list
}  // namespace funcscan
