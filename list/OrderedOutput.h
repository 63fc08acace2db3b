// The output of funcscan-list in the order of its inputs, whichever thread scans which: each
// input takes a ticket in the walk's order, its records are appended to the ticket as they come,
// and the first ticket not yet written (the head) streams them out as it grows, so that a large
// file's records are never all held. Tickets behind the head hold theirs until it reaches them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "list/PathWalker.h"

namespace funcscan {
namespace list {

/// Where the ordered output goes, from one thread at a time.
class RecordWriter {
 public:
  virtual ~RecordWriter() = default;
  /// Writes out `records`, whole records, and leaves it empty; false once the output has failed.
  /// Raises std::bad_alloc where memory for them runs out: their input is then reported failed
  /// for it once finished, the rest of its records dropped, and the output goes on.
  virtual bool write(std::string& records) = 0;
  /// Reports that `input` failed for `reason`, after the records written of it; false as above.
  virtual bool report(const Input& input, const char* reason) = 0;
};

// The padding is the point: what is read without the lock has a cache line of its own.
class OrderedOutput {  // NOLINT(clang-analyzer-optin.performance.Padding)
 public:
  using Ticket = std::uint32_t;
  static constexpr Ticket atEnd = ~Ticket{0};

  /// At most `window` tickets held at a time (see hasRoom), written to `writer`.
  OrderedOutput(RecordWriter& writer, std::size_t window);
  OrderedOutput(const OrderedOutput&) = delete;
  OrderedOutput& operator=(const OrderedOutput&) = delete;

  /// Whether a ticket can be taken before `before` (atEnd: after every other): fewer than
  /// `window` are held, or the new one would be the head; true once stopped.
  bool hasRoom(Ticket before = atEnd);
  /// How many tickets can be taken before `before` now, as hasRoom counts them: 0 once stopped.
  /// Only the taker lessens it, so it stays true for the taker until it takes them.
  std::size_t room(Ticket before = atEnd);
  /// Waits until a ticket can be taken before `before` or one waits to be expanded (see expand);
  /// with no room, until half the window is free, so that the caller wakes seldom. False once
  /// stopped.
  bool waitForRoom(Ticket before = atEnd);
  /// A ticket for `input`, placed before `before`; there must be room (see hasRoom).
  Ticket take(Input input, Ticket before = atEnd);
  /// Tickets for each of the `count` `inputs` in turn, into `taken`, as take() makes them: at
  /// once, so that a walk that fills several has the lock once. Has no memory.
  void take(Input* inputs, std::size_t count, Ticket before, Ticket* taken);
  /// The input of ticket `t`, which stays while it is not finished.
  const Input& input(Ticket t) const { return tickets[t].input; }

  /// Appends the whole records `records` to ticket `t` (they are written out now where it is
  /// the head) and leaves `records` empty.
  void append(Ticket t, std::string& records);
  /// Appends `records` to `t` and ends it, leaving `records` empty; it is reported failed after
  /// its records where `error` (an errno) or `reason` says so, or where its input is a failure
  /// of the walk (with the input's reason). Memory for its records running out here, or before
  /// as they were held or written, is such a failure (ENOMEM), and the first.
  void finish(Ticket t, std::string& records, int error = 0, std::string reason = std::string());
  /// Ends `t` as one that the walk replaces by the tickets it takes before it (a folder found
  /// where a file was expected), to be finished once they are all taken. See nextToExpand. Has
  /// no memory.
  void expand(Ticket t);
  /// The ticket that an expand() left next to be replaced, if any, into `t`. One that the
  /// calling thread has not yet seen expanded may be left for its next call.
  bool nextToExpand(Ticket& t);

  /// Whether the output has failed (or the writer raised): all that comes after is dropped.
  bool stopped() const { return stop.load(std::memory_order_relaxed); }
  /// Waits until every ticket taken is written out or the output is stopped, and gives true, or
  /// until a ticket waits to be expanded, and gives false; raises again what the writer raised.
  bool waitUntilWritten();

 private:
  struct Node {
    Input input;
    std::string records;  // appended, not yet written
    int error = 0;
    std::string reason;
    Ticket previous = atEnd;
    Ticket next = atEnd;
    bool finished = false;
    bool dropping = false;  // memory for its records ran out: the rest are dropped
  };

  bool roomFor(Ticket before) const;
  /// Whether finished ticket `node` is reported failed, and why.
  static bool isFailure(const Node& node);
  static const char* reasonOf(const Node& node);
  Ticket takeOne(Input& input, Ticket before);
  /// Writes out what the head holds, and each finished ticket as it comes to the head, unless
  /// another thread does it now (it sees the change before it stops).
  void writeHead(std::unique_lock<std::mutex>& lock);
  /// Calls the writer without the lock, with the records of `t` and then, where it is
  /// `finished` and failed, its failure; false on a failure of the output or what the writer
  /// raised (but std::bad_alloc from a write, a failure of `t` alone), which stop all.
  bool written(std::unique_lock<std::mutex>& lock, Ticket t, std::string& records, bool finished);
  /// Puts `records` after those that ticket `t` holds and leaves it empty; false where memory ran
  /// out (the records are dropped, and the caller marks `t` so).
  bool hold(Ticket t, std::string& records);
  void release(Ticket t);

  RecordWriter& writer;
  const std::size_t window;
  std::mutex mutex;
  std::condition_variable callerWake;  // for the walk: room, a ticket to expand, all written
  std::vector<Node> tickets;           // window + 1: one more for a head taken before a ticket
  std::vector<Ticket> unused;
  Ticket head = atEnd;
  Ticket tail = atEnd;
  std::vector<Ticket> toExpand;  // room for every ticket, so that expand() needs no memory
  std::string outgoing;          // the head's records on their way out, its memory kept
  bool writing = false;          // a thread is writing the head out
  bool callerWaits = false;
  Ticket callerBefore = atEnd;
  std::exception_ptr raised;  // by the writer
  // Set with the lock held and read without it, apart from what the lock guards, so that a read
  // takes no cache line from the thread that holds it.
  alignas(64) std::atomic<bool> stop{false};
  std::atomic<std::size_t> expansions{0};  // toExpand's size
};

}  // namespace list
}  // namespace funcscan
